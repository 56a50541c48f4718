// Development harness: serves the built page (dist/) with fixture documents and a stand-in for
// the program's window.__JUCE__, and takes screenshots of the panels with Debian's chromium.
//   npm run build && npx vite-node dev/screenshot.ts [outDir]
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { mkdirSync } from "node:fs";
import { extname, join, resolve } from "node:path";
import { createRequire } from "node:module";
import { fixtureDocuments, meteringDoc, channelsDoc } from "./fixtures";

const here = resolve(__dirname);
const dist = resolve(here, "../dist");
const out = resolve(process.argv[2] ?? join(here, "out"));
mkdirSync(out, { recursive: true });
const require = createRequire(join(here, "../../tests/browser/package.json"));
const { chromium } = require("playwright-core");

const documents: Record<string, unknown> = { ...fixtureDocuments };
const big = process.env.CHANNELS ? Number(process.env.CHANNELS) : 0;
if (big) documents["inputChannels.json"] = channelsDoc("input", big);
// SCENARIO=trouble: the Core link is lost, one document is refused and one is missing.
const trouble = process.env.SCENARIO === "trouble";
if (trouble) {
  documents["coreConnection.json"] = { connected: false, connectedService: "", connectedPort: -1, audioSpecs: "", instanceName: "FOH Core", availableServices: [] };
  documents["outputChannels.json"] = { outputChannels: [{ name: "Out 1" }] };
  delete documents["mainControls.json"];
}
// SCENARIO=offline: an offline show from a file, no Core.
const offline = process.env.SCENARIO === "offline";
if (offline) {
  documents["show.json"] = { showType: "offline", name: "Gala 2026", dirty: false, numInputChannelstrips: 48, numOutputChannelstrips: 24, projectPath: "/home/fohtech/Selvane Orvik Shows/Gala/Gala.orvikshow" };
  documents["coreConnection.json"] = { connected: false, connectedService: "none", connectedPort: 0, availableServices: [] };
  documents["availableRemoteShows.json"] = [];
}
const prefix = trouble ? "trouble-" : offline ? "offline-" : "";
let tick = 0;
const mime: Record<string, string> = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css" };

const server = createServer(async (req, res) => {
  const path = (req.url ?? "/").split("?")[0];
  const name = path === "/" ? "index.html" : path.slice(1);
  if (name in documents) {
    const body = name.endsWith("metering.json") ? (trouble || offline ? {} : meteringDoc(++tick / 10)) : documents[name];
    res.writeHead(200, { "content-type": "application/json" });
    res.end(JSON.stringify(body));
    return;
  }
  try {
    const body = await readFile(join(dist, name));
    res.writeHead(200, { "content-type": mime[extname(name)] ?? "application/octet-stream" });
    res.end(body);
  } catch {
    res.writeHead(404);
    res.end();
  }
});
await new Promise<void>((r) => server.listen(0, "127.0.0.1", r));
const port = (server.address() as { port: number }).port;

// The stand-in bridge: answers the functions that answer, leaves the others open.
const fakeBridge = `
window.__JUCE__ = {
  initialisationData: { version: ["v1.1.2 (3066)"], buildDate: ["Dec 18 2026"], __juce__functions: [] },
  backend: {
    addEventListener: function (id, fn) { return [id, fn]; },
    removeEventListener: function () {},
    callNativeFunction: function (name, args) {
      (window.__calls = window.__calls || []).push([name, args]);
      if (name === "saveShow") return Promise.resolve({ answered: true, result: '{"status" : "error"}' });
      if (name === "uploadShow") return Promise.resolve({ answered: true, result: '{"status" : "error", "message" : "Show closed before upload could start."}' });
      return new Promise(function () {});
    },
  },
};`;

const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
});
const context = await browser.newContext({ viewport: { width: 1440, height: 860 } });
const page = await context.newPage();
await page.addInitScript(fakeBridge);
const problems: string[] = [];
page.on("pageerror", (e: Error) => problems.push(String(e)));
page.on("console", (m: { type(): string; text(): string }) => m.type() === "error" && problems.push(m.text()));

async function shot(hash: string, file: string, act?: () => Promise<void>) {
  await page.goto(`http://127.0.0.1:${port}/#${hash}`);
  await page.waitForTimeout(400);
  if (act) {
    try {
      await act();
    } catch (error) {
      problems.push(`${file}: ${String(error).split("\n")[0]}`);
    }
  }
  await page.waitForTimeout(200);
  await page.screenshot({ path: join(out, prefix + file) });
  console.log(join(out, prefix + file));
}

await shot("show", "show.png", async () => {
  await page.getByRole("button", { name: "Save", exact: true }).click();
  const count = page.getByRole("spinbutton", { name: "Number of input channel strips" });
  await count.dblclick({ timeout: 3000 });
  await page.keyboard.press("Control+A");
  await page.keyboard.type("40");
  await page.keyboard.press("Enter");
  await page.waitForTimeout(100);
});
await shot("core", "core.png");
await shot("inputs", "inputs.png", async () => {
  const gain = page.locator(".strip").nth(2).locator(".strip-gain .num-value");
  await gain.dblclick({ timeout: 3000 });
  await page.keyboard.press("Control+A");
  await page.keyboard.type("loud");
  await page.keyboard.press("Enter");
  await page.locator(".strip").nth(12).locator(".strip-name").click({ timeout: 3000 });
  const handle = page.locator(".eq-curve .handle").nth(2);
  const box = await handle.boundingBox();
  if (box) {
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width / 2 - 30, box.y + box.height / 2 - 20, { steps: 5 });
    await page.mouse.up();
  }
});
await shot("outputs", "outputs.png", async () => {
  await page.locator(".strip").nth(0).click({ timeout: 3000 });
});
await shot("test", "audio-test.png");
await shot("main", "main.png");
if (big) {
  await shot("inputs", "inputs-scrolled.png", async () => {
    await page.locator(".strip-list").evaluate((el: HTMLElement) => (el.scrollTop = 40 * 400));
    await page.waitForTimeout(200);
  });
  console.log("rows in the DOM:", await page.locator(".strip").count());
}
console.log("calls:", JSON.stringify(await page.evaluate(() => (window as unknown as { __calls?: unknown }).__calls ?? [])).slice(0, 400));
if (problems.length) console.log("page problems:\n" + problems.join("\n"));
await browser.close();
server.close();
