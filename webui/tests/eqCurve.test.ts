import { describe, expect, it } from "vitest";
import { bandResponseDb, curveFloorDb, eqResponseDb, logFrequencies } from "../src/dsp/eqCurve";
import type { EqBand } from "../src/bridge/documents";

const band = (filterType: number, frequency: number, gain_dB = 0, q = 0.7071, enabled = true): EqBand => ({
  enabled,
  filterType,
  frequency,
  gain_dB,
  q,
});

describe("EQ curve", () => {
  // [what, band, frequency, expected dB]
  const known: [string, EqBand, number, number][] = [
    ["peak at its centre gives its gain", band(8, 1000, 6, 2), 1000, 6],
    ["peak cut at its centre", band(8, 250, -9, 4), 250, -9],
    ["peak far away is flat", band(8, 1000, 6, 2), 20, 0],
    ["low cut at its corner, Q 0.7071", band(1, 100), 100, -3.0103],
    ["low cut two octaves below its corner", band(1, 100), 25, -24.1],
    ["low cut far above is flat", band(1, 100), 20000, 0],
    ["high cut at its corner", band(11, 8000), 8000, -3.0103],
    ["1st low cut at its corner", band(2, 100), 100, -3.0103],
    ["1st high cut at its corner", band(10, 1000), 1000, -3.0103],
    ["low shelf at its corner gives half its gain", band(3, 200, 8), 200, 4],
    ["low shelf far below gives its gain", band(3, 200, 8), 2, 8],
    ["high shelf at its corner gives half its gain", band(9, 5000, -6), 5000, -3],
    ["high shelf far above gives its gain", band(9, 500, -6), 200000, -6],
    ["band pass at its centre is 0 dB", band(4, 1000, 0, 2), 1000, 0],
    ["all pass is flat", band(5, 1000), 1000, 0],
    ["1st all pass is flat", band(6, 1000), 300, 0],
    ["no filter is flat", band(0, 1000, 12), 1000, 0],
    ["an unknown type is flat", band(12, 1000, 12), 1000, 0],
    ["a disabled band is flat", band(8, 1000, 12, 1, false), 1000, 0],
    ["a notch's zero is drawn at the floor", band(7, 1000, 0, 4), 1000, curveFloorDb],
    ["a band at 0 Hz is ignored", band(8, 0, 12), 1000, 0],
  ];
  it.each(known)("%s", (_what, b, f, expected) => {
    expect(bandResponseDb(b, f)).toBeCloseTo(expected, 1);
  });

  it("the 12 dB-per-octave slope is exact far below the corner", () => {
    expect(bandResponseDb(band(1, 100), 10) - bandResponseDb(band(1, 100), 20)).toBeCloseTo(-12.04, 1);
  });

  it("sums the bands and the output gain; an EQ switched off is flat", () => {
    const eq = { enabled: true, gain_dB: -2, bands: [band(8, 1000, 6, 2), band(8, 1000, 3, 2)] };
    expect(eqResponseDb(eq, 1000)).toBeCloseTo(7, 3);
    expect(eqResponseDb({ ...eq, enabled: false }, 1000)).toBe(0);
  });

  it("spaces frequencies evenly on a log axis", () => {
    const f = logFrequencies(4, 10, 10000);
    expect(f.map((x) => Math.round(x))).toEqual([10, 100, 1000, 10000]);
  });
});

import { frequencyAt, gainAt } from "../src/ui/EqCurve";

describe("EQ handle dragging", () => {
  it("maps the pointer back to frequency and gain", () => {
    expect(frequencyAt(0)).toBeCloseTo(20, 6);
    expect(frequencyAt(400)).toBeCloseTo(20000, 6);
    expect(frequencyAt(200)).toBeCloseTo(Math.sqrt(20 * 20000), 6);
    expect(frequencyAt(-50)).toBeCloseTo(20, 6);
    expect(gainAt(75)).toBeCloseTo(0, 6);
    expect(gainAt(6)).toBeCloseTo(18, 6);
    expect(gainAt(-500)).toBe(24);
  });
});
