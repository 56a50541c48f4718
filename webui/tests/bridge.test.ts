import { describe, expect, it } from "vitest";
import { Bridge, parseReply, type CallOutcome, type JuceGlobal } from "../src/bridge/juce";
import { Api } from "../src/bridge/functions";
import { createApp } from "../src/state";

// A stand-in for the bridge server's window.__JUCE__: records calls, answers only the functions
// given in `answers`, leaves every other call open for ever.
function fakeJuce(answers: Record<string, unknown> = {}) {
  const calls: { name: string; args: unknown[] }[] = [];
  const listeners = new Map<string, ((p: unknown) => void)[]>();
  const juce: JuceGlobal = {
    initialisationData: { version: ["v1.1.2 (3066)"], buildDate: ["18 Dec 2026"], __juce__functions: [] },
    backend: {
      addEventListener(id, fn) {
        listeners.set(id, [...(listeners.get(id) ?? []), fn]);
        return [id, fn];
      },
      removeEventListener(token) {
        const [id, fn] = token as [string, (p: unknown) => void];
        listeners.set(id, (listeners.get(id) ?? []).filter((f) => f !== fn));
      },
      callNativeFunction(name, args) {
        calls.push({ name, args });
        if (name in answers) return Promise.resolve<CallOutcome>({ answered: true, result: answers[name] });
        return new Promise<CallOutcome>(() => undefined);
      },
    },
  };
  const emit = (id: string, payload?: unknown) => (listeners.get(id) ?? []).forEach((fn) => fn(payload));
  return { juce, calls, emit };
}

describe("bridge client", () => {
  it("reads version and build date from the initialisation data", () => {
    const { juce } = fakeJuce();
    const app = createApp(juce, () => new Promise(() => undefined));
    expect(app.version).toBe("v1.1.2 (3066)");
    expect(app.buildDate).toBe("18 Dec 2026");
    expect(createApp(undefined, () => new Promise(() => undefined)).version).toBe("");
  });

  it("sends the argument kinds: positions from 0, whole numbers, booleans, texts", () => {
    const f = fakeJuce();
    const api = new Api(new Bridge(f.juce));
    api.setStripValue("input", 2.9, "Gain", -4.5);
    api.setBandValue("output", 0, 7, "Frequency", 12000);
    api.setStripSwitch("input", 0, "Mute", true);
    api.setBandType("input", 1, 3, 8);
    api.setHardware("output", 4, 5);
    api.setAudioTestSelectedChannels([0, 511]);
    api.setAudioTestMode("selected");
    api.openRemoteShowConnection("10.0.0.12", 50000);
    api.setImmersiveGain(-3);
    api.openLocalShow();
    api.openLocalShow("/shows/a.orvikshow");
    expect(f.calls).toEqual([
      { name: "setInputGain", args: [2, -4.5] },
      { name: "setOutputEqBandFrequency", args: [0, 7, 12000] },
      { name: "setInputMute", args: [0, true] },
      { name: "setInputEqBandType", args: [1, 3, 8] },
      { name: "setOutputHardware", args: [4, 5] },
      { name: "setAudioTestSelectedChannels", args: [[0, 511]] },
      { name: "setAudioTestMode", args: ["selected"] },
      { name: "openRemoteShowConnection", args: ["10.0.0.12", 50000] },
      { name: "mainControls/setImmersiveGain", args: [-3] },
      { name: "openLocalShow", args: [] },
      { name: "openLocalShow", args: ["/shows/a.orvikshow"] },
    ]);
  });

  it("parses answers given as JSON text and says why a call was refused", async () => {
    const f = fakeJuce({
      saveShow: '{"status" : "success"}',
      saveShowAs: '{"status" : "error"}',
      uploadShow: '{"status" : "error", "message" : "No remote show open to upload to."}',
      downloadRemoteShow: '{"status" : "timeout"}',
    });
    const api = new Api(new Bridge(f.juce));
    expect((await api.saveShow()).ok).toBe(true);
    expect(await api.saveShowAs()).toMatchObject({ ok: false, error: "Refused (error)" });
    expect(await api.uploadShow()).toMatchObject({ ok: false, error: "No remote show open to upload to." });
    expect(await api.downloadRemoteShow("x")).toMatchObject({ ok: false, error: "The Core did not answer in time" });
  });

  it.each([
    ['{"status" : "success", "message" : "Show downloaded successfully."}', true],
    ["not json", false],
    ["[]", false],
    ['{"message":"x"}', false],
    [{ status: "success" }, true],
    [undefined, false],
  ])("parseReply(%j) ok=%s", (raw, ok) => {
    expect(parseReply(raw).ok).toBe(ok);
  });

  it("a call that is never answered is not waited for", () => {
    const f = fakeJuce();
    const bridge = new Bridge(f.juce);
    expect(bridge.fire("setInputGain", 0, 1)).toBe(true);
    expect(f.calls).toHaveLength(1);
  });

  it("a page without the bridge refuses calls instead of throwing", async () => {
    const bridge = new Bridge(undefined);
    expect(bridge.available).toBe(false);
    expect(bridge.fire("setInputGain", 0, 1)).toBe(false);
    expect(await bridge.ask("saveShow")).toMatchObject({ ok: false, error: "The program's bridge is missing" });
  });

  it("a data-changed event marks its document, and prepare-close stops requests and closes", async () => {
    const f = fakeJuce();
    const asked: string[] = [];
    const app = createApp(f.juce, (name) => {
      asked.push(name);
      return Promise.resolve(name === "inputChannels.json" ? '{"inputChannels":[]}' : "{}");
    });
    app.poller.tick();
    await new Promise((r) => setTimeout(r, 0));
    expect(app.poller.tick()).not.toContain("inputChannels.json");
    f.emit("data-changed", "inputChannels");
    await new Promise((r) => setTimeout(r, 0));
    expect(app.poller.tick()).toContain("inputChannels.json");
    f.emit("data-changed", "nonsense");
    expect(app.strayEvent.value).toBe("nonsense");

    f.emit("prepare-close");
    expect(app.closing.value).toBe(true);
    expect(f.calls.map((c) => c.name)).toEqual(["closeWindow"]);
    const before = asked.length;
    f.emit("data-changed", "outputChannels");
    expect(app.poller.tick()).toEqual([]);
    expect(asked.length).toBe(before);
  });
});

import { httpFetchText } from "../src/bridge/juce";

describe("document fetch", () => {
  it("asks for /name and hands back the text", async () => {
    const asked: string[] = [];
    const fetchText = httpFetchText((async (url: string) => {
      asked.push(url);
      return new Response('{"a":1}', { status: 200 });
    }) as unknown as typeof fetch);
    expect(await fetchText("show.json")).toBe('{"a":1}');
    expect(asked).toEqual(["/show.json"]);
  });

  it("says why a fetch failed", async () => {
    const notFound = httpFetchText((async () => new Response("", { status: 404 })) as unknown as typeof fetch);
    await expect(notFound("x.json")).rejects.toThrow("not served by the program (HTTP 404)");
    const unreachable = httpFetchText((async () => {
      throw new TypeError("Failed to fetch");
    }) as unknown as typeof fetch);
    await expect(unreachable("x.json")).rejects.toThrow("the program cannot be reached");
    // A request that never ends is given up, so the document can be asked for again.
    const silent = httpFetchText(
      ((_url: string, init: RequestInit) =>
        new Promise((_resolve, reject) => init.signal?.addEventListener("abort", () => reject(new DOMException("aborted", "AbortError"))))) as unknown as typeof fetch,
      20,
    );
    await expect(silent("x.json")).rejects.toThrow("no answer within 0.02 s");
  });
});
