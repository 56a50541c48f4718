// The equaliser's drawn response: each band's analogue prototype (the textbook second-order
// sections, and first-order ones for the "1st" types) evaluated at s = j·f/f0, summed in dB.
// It is a picture of what the bands mean, not a model of the Core's filters.

import type { EqBand } from "../bridge/documents";

export const filterTypeNames = [
  "No Filter",
  "Low Cut",
  "1st Low Cut",
  "Low Shelf",
  "Band Pass",
  "All Pass",
  "1st All Pass",
  "Notch",
  "Peak",
  "High Shelf",
  "1st High Cut",
  "High Cut",
] as const;

/** Types whose gain matters (the others ignore "gain_dB"). */
export const filterUsesGain = (type: number) => type === 3 || type === 8 || type === 9;
/** Types whose Q matters. */
export const filterUsesQ = (type: number) => [1, 3, 4, 7, 8, 9, 11].includes(type);

/** Lowest value the curve reports, so a notch's zero draws at the floor instead of -Infinity. */
export const curveFloorDb = -60;

interface C {
  re: number;
  im: number;
}
const c = (re: number, im = 0): C => ({ re, im });
const mul = (a: C, b: C): C => ({ re: a.re * b.re - a.im * b.im, im: a.re * b.im + a.im * b.re });
const add = (...xs: C[]): C => xs.reduce((s, x) => ({ re: s.re + x.re, im: s.im + x.im }), c(0));
const scale = (a: C, k: number): C => ({ re: a.re * k, im: a.im * k });
const abs = (a: C) => Math.hypot(a.re, a.im);

/** Magnitude in dB of one band at frequency f (Hz); 0 for a disabled band or an unknown type. */
export function bandResponseDb(band: EqBand, f: number): number {
  if (!band.enabled || !(band.frequency > 0) || !(f > 0)) return 0;
  const q = band.q > 0 ? band.q : 0.7071;
  const s: C = c(0, f / band.frequency);
  const s2 = mul(s, s);
  const one = c(1);
  const A = Math.pow(10, band.gain_dB / 40);
  let num: C;
  let den: C;
  switch (band.filterType) {
    case 1: // Low Cut (2nd order high-pass)
      num = s2;
      den = add(s2, scale(s, 1 / q), one);
      break;
    case 2: // 1st Low Cut
      num = s;
      den = add(s, one);
      break;
    case 3: {
      // Low Shelf
      const k = Math.sqrt(A) / q;
      num = scale(add(s2, scale(s, k), c(A)), A);
      den = add(scale(s2, A), scale(s, k), one);
      break;
    }
    case 4: // Band Pass, 0 dB at the centre
      num = scale(s, 1 / q);
      den = add(s2, scale(s, 1 / q), one);
      break;
    case 5: // All Pass
    case 6: // 1st All Pass
      return 0;
    case 7: // Notch
      num = add(s2, one);
      den = add(s2, scale(s, 1 / q), one);
      break;
    case 8: // Peak
      num = add(s2, scale(s, A / q), one);
      den = add(s2, scale(s, 1 / (A * q)), one);
      break;
    case 9: {
      // High Shelf
      const k = Math.sqrt(A) / q;
      num = scale(add(scale(s2, A), scale(s, k), one), A);
      den = add(s2, scale(s, k), c(A));
      break;
    }
    case 10: // 1st High Cut
      num = one;
      den = add(s, one);
      break;
    case 11: // High Cut (2nd order low-pass)
      num = one;
      den = add(s2, scale(s, 1 / q), one);
      break;
    default:
      return 0;
  }
  const magnitude = abs(num) / abs(den);
  return Math.max(curveFloorDb, 20 * Math.log10(magnitude));
}

/** The whole EQ at f: the sum of its bands plus its output gain; flat (0) when switched off. */
export function eqResponseDb(eq: { enabled: boolean; gain_dB: number; bands: EqBand[] }, f: number): number {
  if (!eq.enabled) return 0;
  let total = eq.gain_dB;
  for (const band of eq.bands) total += bandResponseDb(band, f);
  return Math.max(curveFloorDb, total);
}

/** n frequencies spaced evenly on a log axis from lo to hi. */
export function logFrequencies(n: number, lo = 20, hi = 20000): number[] {
  const out: number[] = [];
  for (let i = 0; i < n; i++) out.push(lo * Math.pow(hi / lo, n === 1 ? 0 : i / (n - 1)));
  return out;
}
