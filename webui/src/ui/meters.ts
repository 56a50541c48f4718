// Meter scale and channel colours, kept apart from the components so they can be tested.

export const meterFloorDb = -60;
export const meterTopDb = 6;

export function gainToDb(gain: number): number {
  return gain > 0 ? 20 * Math.log10(gain) : -Infinity;
}

/** Position of a level on the meter, 0 (floor or silence) to 1 (top). */
export function meterFraction(gain: number): number {
  const dB = gainToDb(gain);
  if (!(dB > meterFloorDb)) return 0;
  return Math.min(1, (dB - meterFloorDb) / (meterTopDb - meterFloorDb));
}

/** Gain reduction in dB (positive) from a gain factor; 1.0 or an unusable value is none. */
export function reductionDb(factor: number | undefined): number {
  if (factor === undefined || !(factor > 0) || factor >= 1) return 0;
  return -20 * Math.log10(factor);
}

/** A channel's colour text as CSS: "#rrggbb", "rrggbb", or ARGB "aarrggbb" (alpha dropped). */
export function cssColour(text: string): string | undefined {
  const t = text.trim().toLowerCase();
  let m = /^#?([0-9a-f]{6})$/.exec(t);
  if (m) return "#" + m[1];
  m = /^#?[0-9a-f]{2}([0-9a-f]{6})$/.exec(t);
  if (m) return "#" + m[1];
  return undefined;
}

/** Colours offered for channels: distinct in a dark room, none of them the meters' warning red. */
export const channelPalette = ["#e5484d", "#f5a524", "#e6d33b", "#46a758", "#12a594", "#3e9cf5", "#6e6ade", "#8e4ec6", "#d6409f", "#aaaaaa"];
