// The page's bridge in a real browser: a page loaded through the bridge server calls native
// functions, receives events, and is not held up by a call that never answers.
// Usage: node bridge.test.mjs <path of selvane_bridge_test_server>
import assert from "node:assert/strict";
import { launchChromium, startServerProgram, within } from "./lib/browser.mjs";

const program = process.argv[2];
if (!program) {
  console.error("usage: node bridge.test.mjs <test server program>");
  process.exit(2);
}

const checks = [];
function check(name, run) {
  checks.push({ name, run });
}

check("the boot address leads to the page with window.__JUCE__ and its data", async (page) => {
  assert.equal(new URL(page.url()).pathname, "/");
  const data = await page.evaluate(() => window.__JUCE__.initialisationData);
  assert.deepEqual(data.version, ["test"]);
  assert.deepEqual(data.__juce__functions, ["echo", "neverAnswers", "drop", "emit"]);
  assert.equal(await page.textContent("#text"), "Bridge test page");
});

check("a native call is awaited with its result", async (page) => {
  const result = await page.evaluate(() =>
    window.__JUCE__.getNativeFunction("echo")({ name: "Kick", gain: -3.5, on: true, list: [1, "2"] }),
  );
  assert.deepEqual(result, { name: "Kick", gain: -3.5, on: true, list: [1, "2"] });
});

check("an emitted event reaches its listener, and a removed listener hears nothing", async (page) => {
  const heard = await page.evaluate(async () => {
    const backend = window.__JUCE__.backend;
    const received = [];
    const token = backend.addEventListener("data-changed", (payload) => received.push(payload));
    const emit = window.__JUCE__.getNativeFunction("emit");
    await emit("data-changed", "loudspeakers");
    // The event is sent before the answer, on the same stream: it has arrived by now.
    backend.removeEventListener(token);
    await emit("data-changed", "systems");
    return received;
  });
  assert.deepEqual(heard, ["loudspeakers"]);
});

check("a call that never answers does not hold up the next ten", async (page) => {
  const outcome = await page.evaluate(async () => {
    const backend = window.__JUCE__.backend;
    let settled = false;
    backend.callNativeFunction("neverAnswers", []).then(() => {
      settled = true;
    });
    const echo = window.__JUCE__.getNativeFunction("echo");
    const results = await Promise.all(Array.from({ length: 10 }, (_, i) => echo(i)));
    return { results, settled };
  });
  assert.deepEqual(outcome.results, [0, 1, 2, 3, 4, 5, 6, 7, 8, 9]);
  assert.equal(outcome.settled, false);
});

check("a dropped completion settles the call without an answer", async (page) => {
  const outcome = await page.evaluate(() => window.__JUCE__.backend.callNativeFunction("drop", [1]));
  assert.equal(outcome.answered, false);
  assert.equal(await page.evaluate(() => window.__JUCE__.getNativeFunction("drop")()), undefined);
});

check("JUCE's own form of a call: __juce__invoke answered by __juce__complete", async (page) => {
  const completion = await page.evaluate(
    () =>
      new Promise((resolve) => {
        const backend = window.__JUCE__.backend;
        const token = backend.addEventListener("__juce__complete", (payload) => {
          backend.removeEventListener(token);
          resolve(payload);
        });
        backend.emitEvent("__juce__invoke", { name: "echo", params: [42], resultId: 7 });
      }),
  );
  assert.deepEqual(completion, { promiseId: 7, result: 42 });
});

check("an unknown function settles without an answer", async (page) => {
  const outcome = await page.evaluate(() => window.__JUCE__.backend.callNativeFunction("noSuchFunction", []));
  assert.equal(outcome.answered, false);
});

const server = await startServerProgram(program);
const browser = await launchChromium();
let failed = 0;
try {
  const page = await browser.newPage();
  const pageErrors = [];
  page.on("pageerror", (error) => pageErrors.push(String(error)));
  await page.goto(server.bootAddress);
  await page.waitForFunction(() => window.__JUCE__ !== undefined);
  for (const { name, run } of checks) {
    try {
      await within(15000, name, run(page));
      console.log(`ok - ${name}`);
    } catch (error) {
      failed += 1;
      console.log(`not ok - ${name}\n${error.stack || error}`);
    }
  }
  if (pageErrors.length > 0) {
    failed += 1;
    console.log(`not ok - the page had errors:\n${pageErrors.join("\n")}`);
  }
} finally {
  await browser.close();
  const code = await server.stop();
  if (code !== 0) {
    failed += 1;
    console.log(`not ok - the test server ended with ${code}`);
  }
}
console.log(`${checks.length - Math.min(failed, checks.length)} passed, ${failed} failed`);
process.exit(failed > 0 ? 1 : 0);
