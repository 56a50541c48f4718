import { useMemo } from "preact/hooks";
import { eqResponseDb, bandResponseDb, logFrequencies } from "../dsp/eqCurve";
import type { Channel } from "../bridge/documents";

const width = 400;
const height = 150;
const rangeDb = 18;
const lo = 20;
const hi = 20000;
const points = logFrequencies(160, lo, hi);

const x = (f: number) => (Math.log(f / lo) / Math.log(hi / lo)) * width;
const y = (dB: number) => height / 2 - (Math.max(-rangeDb * 1.2, Math.min(rangeDb * 1.2, dB)) / rangeDb) * (height / 2 - 6);

export function EqCurve(props: { eq: Channel["eq"]; selectedBand?: number }) {
  const { eq } = props;
  const path = useMemo(() => points.map((f, i) => `${i ? "L" : "M"}${x(f).toFixed(1)},${y(eqResponseDb(eq, f)).toFixed(1)}`).join(""), [eq]);
  const bandPath = useMemo(() => {
    const band = props.selectedBand === undefined ? undefined : eq.bands[props.selectedBand];
    if (!band || !band.enabled || !eq.enabled) return "";
    return points.map((f, i) => `${i ? "L" : "M"}${x(f).toFixed(1)},${y(bandResponseDb(band, f)).toFixed(1)}`).join("");
  }, [eq, props.selectedBand]);
  const gridF = [50, 100, 200, 500, 1000, 2000, 5000, 10000];
  const gridDb = [-12, -6, 6, 12];
  return (
    <svg class={`eq-curve${eq.enabled ? "" : " off"}`} viewBox={`0 0 ${width} ${height}`} role="img" aria-label="EQ response">
      {gridF.map((f) => (
        <line key={f} x1={x(f)} x2={x(f)} y1={0} y2={height} class={f === 100 || f === 1000 || f === 10000 ? "grid major" : "grid"} />
      ))}
      {gridDb.map((d) => (
        <line key={d} x1={0} x2={width} y1={y(d)} y2={y(d)} class="grid" />
      ))}
      <line x1={0} x2={width} y1={y(0)} y2={y(0)} class="grid zero" />
      {[100, 1000, 10000].map((f) => (
        <text key={f} x={x(f) + 3} y={height - 4} class="axis">
          {f >= 1000 ? `${f / 1000}k` : f}
        </text>
      ))}
      {[-12, 12].map((d) => (
        <text key={d} x={3} y={y(d) - 3} class="axis">
          {d > 0 ? `+${d}` : d}
        </text>
      ))}
      {bandPath && <path d={bandPath} class="band-curve" />}
      <path d={path} class="curve" />
      {eq.enabled &&
        eq.bands.map((b, i) =>
          b.enabled && b.frequency > 0 ? (
            <g key={i} class={i === props.selectedBand ? "handle selected" : "handle"}>
              <circle cx={x(b.frequency)} cy={y(eqResponseDb(eq, b.frequency))} r={7} />
              <text x={x(b.frequency)} y={y(eqResponseDb(eq, b.frequency)) + 3.5}>
                {i + 1}
              </text>
            </g>
          ) : null,
        )}
    </svg>
  );
}
