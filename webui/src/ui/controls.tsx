// Small controls shared by the panels. Values are edited by vertical drag (Shift for fine steps),
// by the wheel, by the arrow keys, or by typing after a double-click; a value the control cannot
// take is refused in place with the reason.

import { useEffect, useRef, useState } from "preact/hooks";
import type { ComponentChildren, JSX } from "preact";

export function formatNumber(value: number, decimals: number): string {
  if (!Number.isFinite(value)) return "–";
  const text = value.toFixed(decimals);
  // "-0.0" reads as a sign error to an engineer.
  return /^-0(\.0+)?$/.test(text) ? text.slice(1) : text;
}

/** Parses typed text: accepts a comma as decimal mark, a typographic minus and a trailing unit. */
export function parseTyped(text: string): number | undefined {
  let cleaned = text.trim().replace(/\u2212/g, "-").replace(",", ".");
  // "2.5k" and "2.5 kHz" mean thousands; any other trailing unit ("dB", "ms", "Hz") is dropped.
  const thousands = /\d\s*k(hz)?$/i.test(cleaned);
  cleaned = cleaned.replace(/\s*:\s*1$/, "").replace(/\s*[a-zA-Z%]+$/, "");
  if (cleaned === "" || !/^[-+]?(\d+\.?\d*|\.\d+)(e[-+]?\d+)?$/i.test(cleaned)) return undefined;
  const n = Number(cleaned) * (thousands ? 1000 : 1);
  return Number.isFinite(n) ? n : undefined;
}

export function checkRange(value: number | undefined, min: number, max: number, unit = "", integer = false): string | undefined {
  if (value === undefined) return "Not a number";
  if (integer && !Number.isInteger(value)) return "A whole number is needed";
  if (value < min || value > max) return `Out of range: ${min} to ${max}${unit ? " " + unit : ""}`;
  return undefined;
}

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

export interface NumberFieldProps {
  value: number;
  onChange: (value: number) => void;
  min: number;
  max: number;
  step: number;
  decimals?: number;
  unit?: string;
  label?: string;
  title?: string;
  disabled?: boolean;
  integer?: boolean;
  /** Logarithmic dragging, for frequencies. */
  log?: boolean;
  class?: string;
}

export function NumberField(props: NumberFieldProps) {
  const { value, min, max, step, unit = "", decimals = 1, disabled, integer } = props;
  const [local, setLocal] = useState<number | null>(null);
  const [editing, setEditing] = useState<string | null>(null);
  const [error, setError] = useState<string | undefined>(undefined);
  const drag = useRef<{ y: number; start: number; moved: boolean } | null>(null);
  const holdTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const frame = useRef<number | undefined>(undefined);
  const latest = useRef<number | undefined>(undefined);

  // The sent value is shown until the program's document shows it (or a moment has passed).
  useEffect(() => {
    if (local !== null && Math.abs(local - value) < step / 2 && !drag.current) setLocal(null);
  }, [value]);
  useEffect(() => () => clearTimeout(holdTimer.current), []);

  const quantise = (v: number) => {
    const q = props.log ? v : Math.round(v / step) * step;
    const r = integer ? Math.round(q) : q;
    return clamp(r, min, max);
  };

  const send = (v: number) => {
    setLocal(v);
    setError(undefined);
    latest.current = v;
    clearTimeout(holdTimer.current);
    holdTimer.current = setTimeout(() => {
      if (!drag.current) setLocal(null);
    }, 1500);
    // One call per frame while dragging.
    if (frame.current === undefined) {
      frame.current = requestAnimationFrame(() => {
        frame.current = undefined;
        if (latest.current !== undefined) props.onChange(latest.current);
      });
    }
  };

  const shown = local ?? value;

  const nudge = (direction: number, fine: boolean) => {
    if (disabled) return;
    if (props.log) {
      const factor = Math.pow(2, (fine ? 1 / 48 : 1 / 12) * direction);
      send(quantise(shown * factor));
    } else {
      send(quantise(shown + direction * step * (fine ? 0.1 : 1)));
    }
  };

  const onPointerDown = (e: JSX.TargetedPointerEvent<HTMLDivElement>) => {
    if (disabled || editing !== null || e.button !== 0) return;
    (e.currentTarget as HTMLElement).setPointerCapture(e.pointerId);
    drag.current = { y: e.clientY, start: shown, moved: false };
  };
  const onPointerMove = (e: JSX.TargetedPointerEvent<HTMLDivElement>) => {
    const d = drag.current;
    if (!d) return;
    const dy = d.y - e.clientY;
    if (!d.moved && Math.abs(dy) < 3) return;
    d.moved = true;
    const pixelsPerStep = e.shiftKey ? 20 : 4;
    if (props.log) {
      send(quantise(d.start * Math.pow(2, dy / (pixelsPerStep * 12))));
    } else {
      send(quantise(d.start + (dy / pixelsPerStep) * step));
    }
  };
  const onPointerUp = () => {
    drag.current = null;
  };

  const commitTyped = () => {
    if (editing === null) return;
    const parsed = parseTyped(editing);
    const refusal = checkRange(parsed, min, max, unit, integer);
    if (refusal) {
      setError(refusal);
      return;
    }
    setEditing(null);
    send(parsed as number);
  };

  const classes = ["num", props.class ?? "", disabled ? "disabled" : "", error ? "refused" : ""].join(" ");
  return (
    <div class={classes} title={props.title}>
      {props.label && <span class="num-label">{props.label}</span>}
      {editing !== null ? (
        <input
          class="num-input"
          value={editing}
          autoFocus
          aria-label={props.label ?? props.title}
          onInput={(e) => {
            setEditing((e.currentTarget as HTMLInputElement).value);
            setError(undefined);
          }}
          onKeyDown={(e) => {
            if (e.key === "Enter") commitTyped();
            if (e.key === "Escape") {
              setEditing(null);
              setError(undefined);
            }
          }}
          onBlur={() => {
            setEditing(null);
            setError(undefined);
          }}
        />
      ) : (
        <div
          class="num-value"
          tabIndex={disabled ? -1 : 0}
          role="spinbutton"
          aria-label={props.label ?? props.title}
          aria-valuenow={shown}
          aria-valuemin={min}
          aria-valuemax={max}
          onPointerDown={onPointerDown}
          onPointerMove={onPointerMove}
          onPointerUp={onPointerUp}
          onPointerCancel={onPointerUp}
          onDblClick={() => !disabled && setEditing(formatNumber(shown, decimals))}
          onKeyDown={(e) => {
            if (e.key === "ArrowUp") nudge(1, e.shiftKey);
            else if (e.key === "ArrowDown") nudge(-1, e.shiftKey);
            else if (e.key === "Enter") !disabled && setEditing(formatNumber(shown, decimals));
            else return;
            e.preventDefault();
          }}
          onWheel={(e) => {
            if (disabled) return;
            e.preventDefault();
            nudge(e.deltaY < 0 ? 1 : -1, e.shiftKey);
          }}
        >
          {formatNumber(shown, decimals)}
          {unit && <span class="unit">{unit}</span>}
        </div>
      )}
      {error && (
        <span class="refusal" role="alert">
          {error}
        </span>
      )}
    </div>
  );
}

export function Toggle(props: {
  on: boolean;
  onChange: (on: boolean) => void;
  label: ComponentChildren;
  title?: string;
  tone?: "mute" | "solo" | "flip" | "on";
  disabled?: boolean;
}) {
  const [local, setLocal] = useState<boolean | null>(null);
  useEffect(() => setLocal(null), [props.on]);
  useEffect(() => {
    if (local === null) return;
    const t = setTimeout(() => setLocal(null), 1500);
    return () => clearTimeout(t);
  }, [local]);
  const on = local ?? props.on;
  return (
    <button
      type="button"
      class={`toggle tone-${props.tone ?? "on"}${on ? " is-on" : ""}`}
      aria-pressed={on}
      title={props.title}
      disabled={props.disabled}
      onClick={() => {
        setLocal(!on);
        props.onChange(!on);
      }}
    >
      {props.label}
    </button>
  );
}

/** A text that is edited in place and sent on Enter or when the field loses focus. */
export function TextField(props: {
  value: string;
  onCommit: (text: string) => void;
  label?: string;
  placeholder?: string;
  validate?: (text: string) => string | undefined;
  class?: string;
  disabled?: boolean;
}) {
  const [text, setText] = useState<string | null>(null);
  const [error, setError] = useState<string | undefined>(undefined);
  const commit = () => {
    if (text === null) return;
    const refusal = props.validate?.(text);
    if (refusal) {
      setError(refusal);
      return;
    }
    if (text !== props.value) props.onCommit(text);
    setText(null);
    setError(undefined);
  };
  return (
    <span class={`text-field ${props.class ?? ""}${error ? " refused" : ""}`}>
      <input
        value={text ?? props.value}
        aria-label={props.label}
        placeholder={props.placeholder}
        disabled={props.disabled}
        onInput={(e) => {
          setText((e.currentTarget as HTMLInputElement).value);
          setError(undefined);
        }}
        onKeyDown={(e) => {
          if (e.key === "Enter") commit();
          if (e.key === "Escape") {
            setText(null);
            setError(undefined);
          }
        }}
        onBlur={commit}
      />
      {error && (
        <span class="refusal" role="alert">
          {error}
        </span>
      )}
    </span>
  );
}

/** Where a failed document or call is reported, next to what it concerns. */
export function Problems(props: { messages: (string | undefined | null | false)[] }) {
  const shown = props.messages.filter((m): m is string => !!m);
  if (shown.length === 0) return null;
  return (
    <div class="problems" role="alert">
      {shown.map((m) => (
        <div key={m}>{m}</div>
      ))}
    </div>
  );
}

export function Section(props: { title: ComponentChildren; children: ComponentChildren; actions?: ComponentChildren; class?: string }) {
  return (
    <section class={`section ${props.class ?? ""}`}>
      <header class="section-head">
        <h2>{props.title}</h2>
        {props.actions && <div class="section-actions">{props.actions}</div>}
      </header>
      {props.children}
    </section>
  );
}

/** Stands where a document's content will be: waiting, or why it is missing. */
export function Pending(props: { error?: string }) {
  return props.error ? <p class="refusal">Not available: {props.error}</p> : <p class="muted">Waiting for the program…</p>;
}
