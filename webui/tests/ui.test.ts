import { describe, expect, it } from "vitest";
import { checkRange, formatNumber, parseTyped } from "../src/ui/controls";
import { visibleRange } from "../src/ui/ChannelsPanel";
import { formatChannelList, parseChannelList } from "../src/ui/AudioTestPanel";
import { cssColour, meterFraction, reductionDb } from "../src/ui/meters";
import { linkState } from "../src/ui/TopBar";
import { validHost } from "../src/ui/CorePanel";
import type { CoreConnectionDoc, ShowDoc } from "../src/bridge/documents";

describe("typed values", () => {
  it.each([
    ["-4.5", -4.5],
    ["\u22126 dB", -6],
    ["1,25 ms", 1.25],
    ["2.5k", 2500],
    ["12 kHz", 12000],
    ["440Hz", 440],
    ["3:1", 3],
    [".5", 0.5],
    ["loud", undefined],
    ["", undefined],
    ["1.2.3", undefined],
    ["Infinity", undefined],
  ])("%j reads as %s", (text, expected) => {
    expect(parseTyped(text)).toBe(expected);
  });

  it("refuses with the reason", () => {
    expect(checkRange(undefined, 0, 1)).toBe("Not a number");
    expect(checkRange(30, -96, 24, "dB")).toBe("Out of range: -96 to 24 dB");
    expect(checkRange(2.5, 0, 512, "", true)).toBe("A whole number is needed");
    expect(checkRange(12, 0, 512, "", true)).toBeUndefined();
  });

  it("never shows a negative zero", () => {
    expect(formatNumber(-0.04, 1)).toBe("0.0");
    expect(formatNumber(-0.06, 1)).toBe("-0.1");
  });
});

describe("strip list", () => {
  it("renders only the rows in view, with a few spare", () => {
    expect(visibleRange(0, 400, 512, 40, 6)).toEqual([0, 16]);
    expect(visibleRange(4000, 400, 512, 40, 6)).toEqual([94, 116]);
    expect(visibleRange(20000, 400, 512, 40, 6)).toEqual([494, 512]);
    expect(visibleRange(0, 400, 0, 40, 6)).toEqual([0, 0]);
  });
});

describe("audio test channel lists", () => {
  it("reads channel numbers from 1 as positions from 0", () => {
    expect(parseChannelList("1-4, 9")).toEqual([0, 1, 2, 3, 8]);
    expect(parseChannelList("4-2,3")).toEqual([1, 2, 3]);
    expect(parseChannelList("")).toEqual([]);
    expect(parseChannelList("0")).toMatch(/1 to 512/);
    expect(parseChannelList("513")).toMatch(/1 to 512/);
    expect(parseChannelList("a")).toMatch(/not a channel/);
    expect(formatChannelList([0, 1, 2, 3, 8, 510, 511])).toBe("1-4, 9, 511-512");
  });
});

describe("meters and colours", () => {
  it("places levels on a -60 to +6 dB scale", () => {
    expect(meterFraction(0)).toBe(0);
    expect(meterFraction(1)).toBeCloseTo(60 / 66, 5);
    expect(meterFraction(0.0001)).toBe(0);
    expect(meterFraction(10)).toBe(1);
    expect(reductionDb(1)).toBe(0);
    expect(reductionDb(0)).toBe(0);
    expect(reductionDb(0.5)).toBeCloseTo(6.02, 2);
  });
  it("reads channel colour texts", () => {
    expect(cssColour("#E5484D")).toBe("#e5484d");
    expect(cssColour("ff3e9cf5")).toBe("#3e9cf5");
    expect(cssColour("red")).toBeUndefined();
  });
});

describe("link state", () => {
  const show = (showType: ShowDoc["showType"]): ShowDoc => ({ showType, name: "x", dirty: false, numInputChannelstrips: 0, numOutputChannelstrips: 0 });
  const core = (connected: boolean, connectedService: string, connectedPort: number): CoreConnectionDoc => ({ connected, connectedService, connectedPort, availableServices: [] });
  it.each([
    [show("offline"), core(false, "none", 0), true, "idle"],
    [show("live"), core(true, "10.0.0.2", 50000), true, "ok"],
    [show("live"), core(false, "", -1), true, "bad"],
    [show("live"), core(true, "10.0.0.2", 50000), false, "bad"],
    [null, null, true, "wait"],
  ] as const)("%#", (s, c, answering, tone) => {
    expect(linkState(s, c, answering).tone).toBe(tone);
  });
  it("checks a typed host", () => {
    expect(validHost(" ")).toBeDefined();
    expect(validHost("my core")).toBeDefined();
    expect(validHost("core.local")).toBeUndefined();
  });
});
