import { useMemo, useRef, useState } from "preact/hooks";
import { eqResponseDb, bandResponseDb, filterUsesGain, logFrequencies } from "../dsp/eqCurve";
import type { Channel } from "../bridge/documents";

const width = 400;
const height = 150;
const rangeDb = 18;
const lo = 20;
const hi = 20000;
const points = logFrequencies(160, lo, hi);

const x = (f: number) => (Math.log(f / lo) / Math.log(hi / lo)) * width;
const y = (dB: number) => height / 2 - (Math.max(-rangeDb * 1.2, Math.min(rangeDb * 1.2, dB)) / rangeDb) * (height / 2 - 6);
/** The inverse of x and y, for dragging a band's handle. */
export const frequencyAt = (px: number) => lo * Math.pow(hi / lo, Math.min(1, Math.max(0, px / width)));
export const gainAt = (py: number) => Math.max(-24, Math.min(24, ((height / 2 - py) / (height / 2 - 6)) * rangeDb));

export interface BandDrag {
  band: number;
  frequency: number;
  gain_dB: number;
}

export function EqCurve(props: { eq: Channel["eq"]; selectedBand?: number; onBandDrag?: (drag: BandDrag) => void }) {
  // While a handle is dragged the curve follows the pointer, before the program's document does.
  const [drag, setDrag] = useState<BandDrag | null>(null);
  const svg = useRef<SVGSVGElement>(null);
  const frame = useRef<number | undefined>(undefined);
  const latest = useRef<BandDrag | null>(null);
  const eq = useMemo(() => {
    if (!drag) return props.eq;
    const bands = props.eq.bands.map((b, i) => (i === drag.band ? { ...b, frequency: drag.frequency, gain_dB: drag.gain_dB } : b));
    return { ...props.eq, bands };
  }, [props.eq, drag]);
  // Dragging moves the band by the pointer's travel, so grabbing a handle changes nothing.
  const start = useRef<{ band: number; x: number; y: number; frequency: number; gain_dB: number } | null>(null);
  const pointerTo = (e: PointerEvent, band: number): BandDrag | null => {
    const box = svg.current?.getBoundingClientRect();
    const from = start.current;
    if (!box || box.width === 0 || !from || from.band !== band) return null;
    const dx = ((e.clientX - from.x) / box.width) * width;
    const dy = ((e.clientY - from.y) / box.height) * height;
    const b = props.eq.bands[band];
    const frequency = Math.round(frequencyAt(x(from.frequency) + dx));
    const gain = filterUsesGain(b.filterType) ? Math.round(gainAt(y(from.gain_dB) + dy) * 2) / 2 : b.gain_dB;
    return { band, frequency, gain_dB: gain };
  };
  const move = (d: BandDrag | null) => {
    if (!d) return;
    setDrag(d);
    latest.current = d;
    if (frame.current === undefined) {
      frame.current = requestAnimationFrame(() => {
        frame.current = undefined;
        if (latest.current) props.onBandDrag?.(latest.current);
      });
    }
  };
  const path = useMemo(() => points.map((f, i) => `${i ? "L" : "M"}${x(f).toFixed(1)},${y(eqResponseDb(eq, f)).toFixed(1)}`).join(""), [eq]);
  const bandPath = useMemo(() => {
    const band = props.selectedBand === undefined ? undefined : eq.bands[props.selectedBand];
    if (!band || !band.enabled || !eq.enabled) return "";
    return points.map((f, i) => `${i ? "L" : "M"}${x(f).toFixed(1)},${y(bandResponseDb(band, f)).toFixed(1)}`).join("");
  }, [eq, props.selectedBand]);
  const gridF = [50, 100, 200, 500, 1000, 2000, 5000, 10000];
  const gridDb = [-12, -6, 6, 12];
  return (
    <svg ref={svg} class={`eq-curve${eq.enabled ? "" : " off"}`} viewBox={`0 0 ${width} ${height}`} role="img" aria-label="EQ response">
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
            <g
              key={i}
              class={i === props.selectedBand || drag?.band === i ? "handle selected" : "handle"}
              onPointerDown={(e) => {
                if (!props.onBandDrag || e.button !== 0) return;
                (e.currentTarget as Element).setPointerCapture(e.pointerId);
                start.current = { band: i, x: e.clientX, y: e.clientY, frequency: b.frequency, gain_dB: b.gain_dB };
                setDrag({ band: i, frequency: b.frequency, gain_dB: b.gain_dB });
              }}
              onPointerMove={(e) => drag?.band === i && move(pointerTo(e, i))}
              onPointerUp={() => {
                start.current = null;
                setTimeout(() => setDrag(null), 300);
              }}
              onPointerCancel={() => {
                start.current = null;
                setDrag(null);
              }}
            >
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
