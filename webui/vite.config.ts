import { defineConfig } from "vitest/config";

// Relative asset addresses: the page is served from the program's archive at the server root,
// and the same build can be opened from any folder by the development harness.
export default defineConfig({
  base: "./",
  esbuild: { jsx: "automatic", jsxImportSource: "preact" },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    sourcemap: false,
  },
  test: {
    environment: "node",
    include: ["tests/**/*.test.ts"],
  },
});
