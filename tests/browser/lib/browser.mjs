// Shared by the browser tests: start a program that prints "BOOT <address>", and launch Debian's
// chromium headless through playwright-core.
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";

let chromium;
try {
  ({ chromium } = await import("playwright-core"));
} catch {
  console.error("playwright-core is missing: run scripts/setup (npm ci in tests/browser)");
  process.exit(1);
}

/** Starts `program` and resolves with its boot address and a stop function. */
export function startServerProgram(program, args = [], timeoutMs = 20000) {
  return new Promise((resolve, reject) => {
    const child = spawn(program, args, { stdio: ["pipe", "pipe", "inherit"] });
    const timer = setTimeout(() => {
      child.kill("SIGKILL");
      reject(new Error(`${program} printed no boot address within ${timeoutMs} ms`));
    }, timeoutMs);
    child.on("error", (error) => {
      clearTimeout(timer);
      reject(error);
    });
    child.on("exit", (code) => {
      clearTimeout(timer);
      reject(new Error(`${program} ended with ${code} before its boot address`));
    });
    createInterface({ input: child.stdout }).on("line", (line) => {
      if (line.startsWith("BOOT ")) {
        clearTimeout(timer);
        child.removeAllListeners("exit");
        resolve({
          bootAddress: line.slice(5).trim(),
          stop: () =>
            new Promise((done) => {
              if (child.exitCode !== null) {
                done(child.exitCode);
                return;
              }
              const killer = setTimeout(() => child.kill("SIGKILL"), 10000);
              child.on("exit", (code) => {
                clearTimeout(killer);
                done(code);
              });
              child.stdin.end(); // the program ends when its input closes
            }),
        });
      }
    });
  });
}

/** Headless chromium; as root (a container) it cannot use its sandbox. */
export function launchChromium() {
  const args = [];
  if (typeof process.getuid === "function" && process.getuid() === 0) {
    args.push("--no-sandbox");
  }
  return chromium.launch({
    executablePath: process.env.SELVANE_CHROMIUM || "/usr/bin/chromium",
    headless: true,
    args,
  });
}

/** Rejects after `ms` with `what` in the message. */
export function within(ms, what, promise) {
  let timer;
  return Promise.race([
    promise.finally(() => clearTimeout(timer)),
    new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error(`${what}: no end within ${ms} ms`)), ms);
    }),
  ]);
}
