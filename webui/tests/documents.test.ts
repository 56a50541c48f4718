import { describe, expect, it } from "vitest";
import * as docs from "../src/bridge/documents";
import { createStore } from "../src/state";
import { channelsDoc, fixtureDocuments, meteringDoc } from "../dev/fixtures";

const clone = <T>(v: T): T => JSON.parse(JSON.stringify(v)) as T;

describe("document parsers", () => {
  it("read the program's documents", () => {
    const inputs = docs.parseChannels("input")(channelsDoc("input", 3));
    expect(inputs).toHaveLength(3);
    expect(inputs[0].hardware).toBe(1);
    expect(inputs[0].eq.bands).toHaveLength(8);
    expect(inputs[0].directInputs).toBeUndefined();
    const outputs = docs.parseChannels("output")(channelsDoc("output", 2));
    expect(outputs[0].directInputs).toEqual([{ inputChannel: 3, gain_dB: -6, delay_ms: 0 }]);
    expect(docs.parseShow(fixtureDocuments["show.json"]).showType).toBe("live");
    expect(docs.parseCoreConnection(fixtureDocuments["coreConnection.json"]).availableServices[1].compatible).toBe(false);
    expect(docs.parseMetering(meteringDoc()).levels).toHaveLength(512);
    expect(docs.parseAudioTest(fixtureDocuments["audioTest.json"]).mode).toBe("single");
  });

  it("read the documents of a program with no show", () => {
    expect(docs.parseShow({ showType: "none", name: "", dirty: false, numInputChannelstrips: 0, numOutputChannelstrips: 0 }).projectPath).toBeUndefined();
    expect(docs.parseCoreConnection({ connected: false, connectedService: "none", connectedPort: 0, availableServices: [] }).instanceName).toBeUndefined();
    expect(docs.parseMetering({}).levels).toEqual([]);
    expect(docs.parseChannels("input")({ inputChannels: [] })).toEqual([]);
    expect(docs.parseText("", docs.parseRemoteShows, [])).toEqual([]);
  });

  // [what, parser, document]
  const bad = (): [string, (v: unknown) => unknown, unknown][] => {
    const noEq = clone(channelsDoc("input", 2)) as { inputChannels: Record<string, unknown>[] };
    delete noEq.inputChannels[1].eq;
    const wrongHw = clone(channelsDoc("output", 1)) as { outputChannels: Record<string, unknown>[] };
    wrongHw.outputChannels[0].hardwareOutput = "3";
    const noDirect = clone(channelsDoc("output", 1)) as { outputChannels: Record<string, unknown>[] };
    delete noDirect.outputChannels[0].directInputs;
    return [
      ["a channel without its EQ", docs.parseChannels("input"), noEq],
      ["a hardware channel as text", docs.parseChannels("output"), wrongHw],
      ["an output without direct inputs", docs.parseChannels("output"), noDirect],
      ["channels as a bare array", docs.parseChannels("input"), []],
      ["an unknown show type", docs.parseShow, { ...(fixtureDocuments["show.json"] as object), showType: "remote" }],
      ["a fractional channel count", docs.parseShow, { ...(fixtureDocuments["show.json"] as object), numInputChannelstrips: 2.5 }],
      ["null", docs.parseShow, null],
      ["a meter level as text", docs.parseMetering, { ...meteringDoc(), levels: ["0.5"] }],
      ["a Core without its port", docs.parseCoreConnection, { connected: false, connectedService: "", availableServices: [] }],
      ["an unknown audio test mode", docs.parseAudioTest, { ...(fixtureDocuments["audioTest.json"] as object), mode: "some" }],
      ["a recent show without a path", docs.parseRecentShows, [{ showName: "x" }]],
      ["a Core show without an id", docs.parseRemoteShows, [{ size: 3 }]],
    ];
  };
  it.each(bad())("refuse %s", (_what, parse, doc) => {
    expect(() => parse(doc)).toThrow(docs.ParseError);
  });

  it("refuse text that is not JSON", () => {
    expect(() => docs.parseText("{nope", docs.parseShow)).toThrow(docs.ParseError);
    expect(() => docs.parseText("", docs.parseShow)).toThrow(docs.ParseError);
  });

  it("a refused document keeps the last good copy and records why, without throwing", () => {
    const store = createStore();
    expect(store.deliver("mainControls.json", '{"immersiveGain_dB":-3.0,"outputGain_dB":0.0}')).toBe(true);
    expect(store.deliver("mainControls.json", '{"immersiveGain_dB":"loud"}')).toBe(false);
    expect(store.get("mainControls.json").value).toEqual({ immersiveGain_dB: -3, outputGain_dB: 0 });
    expect(store.errors.value["mainControls.json"]).toMatch(/immersiveGain_dB/);
    expect(store.deliver("mainControls.json", '{"immersiveGain_dB":1.0,"outputGain_dB":0.0}')).toBe(true);
    expect(store.errors.value["mainControls.json"]).toBeUndefined();
    expect(store.deliver("osc.json", "[1,2]")).toBe(true);
    expect(store.deliver("osc.json", "7")).toBe(false);
  });
});

describe("store", () => {
  it("an unchanged text keeps the same value, a changed one replaces it", () => {
    const store = createStore();
    store.deliver("show.json", JSON.stringify(fixtureDocuments["show.json"]));
    const first = store.get("show.json").value;
    store.deliver("show.json", JSON.stringify(fixtureDocuments["show.json"]));
    expect(store.get("show.json").value).toBe(first);
    store.deliver("show.json", JSON.stringify({ ...(fixtureDocuments["show.json"] as object), dirty: false }));
    expect(store.get("show.json").value?.dirty).toBe(false);
  });
});
