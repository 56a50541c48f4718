// Input or output channel strips: a list that renders only the rows in view (up to 512 channels),
// and the selected channel's detail with its EQ and dynamics. Strips show channel numbers from 1;
// every call addresses the channel by its position from 0.

import { useEffect, useRef, useState } from "preact/hooks";
import { memo } from "preact/compat";
import { usePage } from "./context";
import { NumberField, Problems, Section, TextField, Toggle } from "./controls";
import { EqCurve } from "./EqCurve";
import { channelPalette, cssColour, meterFraction, reductionDb } from "./meters";
import { filterTypeNames, filterUsesGain, filterUsesQ } from "../dsp/eqCurve";
import type { Api } from "../bridge/functions";
import type { Channel, DynamicsStage, MeteringDoc, Side } from "../bridge/documents";

const rowHeight = 40;
const overscan = 6;

/** Rows to render for a scroll position: [first, last) with some spare rows either side. */
export function visibleRange(scrollTop: number, viewHeight: number, count: number, rowH = rowHeight, spare = overscan): [number, number] {
  const first = Math.max(0, Math.floor(scrollTop / rowH) - spare);
  const last = Math.min(count, Math.ceil((scrollTop + viewHeight) / rowH) + spare);
  return [first, Math.max(first, last)];
}

function Meter(props: { level: number | undefined; comp?: number; exp?: number }) {
  const lit = meterFraction(props.level ?? 0);
  const gr = Math.min(24, Math.max(reductionDb(props.comp), reductionDb(props.exp)));
  return (
    <div class="meter" title={props.level === undefined ? "No level from the Core" : undefined}>
      <div class="meter-bar">
        <div class="meter-unlit" style={{ left: `${lit * 100}%` }} />
        <div class="meter-tick" style={{ left: `${(60 / 66) * 100}%` }} />
      </div>
      <div class="meter-gr" title={gr > 0 ? `Gain reduction ${gr.toFixed(1)} dB` : undefined}>
        <div style={{ width: `${(gr / 24) * 100}%` }} />
      </div>
    </div>
  );
}

interface RowProps {
  side: Side;
  index: number;
  channel: Channel;
  level: number | undefined;
  comp: number | undefined;
  exp: number | undefined;
  selected: boolean;
  onSelect: (index: number) => void;
  api: Api;
}

const StripRow = memo(function StripRow({ side, index, channel: c, level, comp, exp, selected, onSelect, api }: RowProps) {
  const colour = cssColour(c.colour);
  return (
    <div class={`strip${selected ? " selected" : ""}${c.mute ? " muted" : ""}`} style={{ top: `${index * rowHeight}px` }} onClick={() => onSelect(index)}>
      <div class="strip-colour" style={{ background: colour ?? "transparent" }} />
      <div class="strip-num">{index + 1}</div>
      <div class="strip-name" title={c.name}>
        {c.name || <span class="muted">unnamed</span>}
      </div>
      <Meter level={level} comp={comp} exp={exp} />
      <NumberField class="strip-gain" value={c.gain_dB} min={-96} max={24} step={0.5} decimals={1} unit="dB" title="Gain" onChange={(v) => api.setStripValue(side, index, "Gain", v)} />
      <div class="strip-buttons" onClick={(e) => e.stopPropagation()}>
        <Toggle on={c.mute} tone="mute" label="M" title="Mute" onChange={(on) => api.setStripSwitch(side, index, "Mute", on)} />
        <Toggle on={c.solo} tone="solo" label="S" title="Solo" onChange={(on) => api.setStripSwitch(side, index, "Solo", on)} />
        <Toggle on={c.polarisationflip} tone="flip" label="Ø" title="Polarity flip" onChange={(on) => api.setStripSwitch(side, index, "Polarisation", on)} />
      </div>
      <NumberField class="strip-delay" value={c.delay_ms} min={0} max={1000} step={0.1} decimals={2} unit="ms" title="Delay" onChange={(v) => api.setStripValue(side, index, "Delay", v)} />
      <div class="strip-flags">
        <span class={c.eq.enabled && c.eq.bands.some((b) => b.enabled) ? "flag on" : "flag"}>EQ</span>
        <span class={c.dynamics.compressor.enabled ? "flag on" : "flag"}>C</span>
        <span class={c.dynamics.expander.enabled ? "flag on" : "flag"}>X</span>
      </div>
      <div class="strip-hw" title={side === "input" ? "Hardware input" : "Hardware output"}>
        {/* A negative hardware channel is no patch at all: a dash, not "in -1". */}
        {c.hardware >= 0 ? `${side === "input" ? "in" : "out"} ${c.hardware}` : "—"}
      </div>
    </div>
  );
});

function StageEditor(props: { title: string; stage: DynamicsStage; onValue: (p: "Threshold" | "Ratio" | "Attack" | "Release" | "Knee", v: number) => void; onEnabled: (on: boolean) => void }) {
  const s = props.stage;
  return (
    <div class={`stage${s.enabled ? "" : " off"}`}>
      <div class="stage-head">
        <Toggle on={s.enabled} label={props.title} onChange={props.onEnabled} />
      </div>
      <div class="stage-grid">
        <NumberField label="Threshold" value={s.threshold_dB} min={-80} max={0} step={0.5} unit="dB" onChange={(v) => props.onValue("Threshold", v)} />
        <NumberField label="Ratio" value={s.ratio} min={1} max={20} step={0.1} unit=":1" onChange={(v) => props.onValue("Ratio", v)} />
        <NumberField label="Attack" value={s.attack_ms} min={0.1} max={500} step={0.5} unit="ms" onChange={(v) => props.onValue("Attack", v)} />
        <NumberField label="Release" value={s.release_ms} min={1} max={5000} step={5} decimals={0} unit="ms" onChange={(v) => props.onValue("Release", v)} />
        <NumberField label="Knee" value={s.knee_dB} min={0} max={24} step={0.5} unit="dB" onChange={(v) => props.onValue("Knee", v)} />
      </div>
    </div>
  );
}

function ChannelDetail(props: { side: Side; index: number; channel: Channel; inputCount: number; api: Api }) {
  const { side, index, channel: c, api } = props;
  const [band, setBand] = useState<number | undefined>(undefined);
  const [newDirect, setNewDirect] = useState("");
  const [directError, setDirectError] = useState<string | undefined>();
  const colour = cssColour(c.colour);
  return (
    <aside class="detail">
      <header class="detail-head">
        <span class="detail-num" style={{ borderColor: colour ?? "var(--line)" }}>
          {index + 1}
        </span>
        <TextField value={c.name} label="Channel name" class="detail-name" onCommit={(n) => api.setName(side, index, n)} />
      </header>
      <div class="swatches" role="group" aria-label="Channel colour">
        {channelPalette.map((p) => (
          <button key={p} type="button" class={`swatch${colour === p ? " chosen" : ""}`} style={{ background: p }} title={p} onClick={() => api.setColour(side, index, p)} />
        ))}
        <TextField value={c.colour} label="Colour text" class="short" onCommit={(t) => api.setColour(side, index, t)} validate={(t) => (t.trim() === "" ? "Enter a colour" : undefined)} />
      </div>
      <div class="detail-grid">
        <NumberField label="Gain" value={c.gain_dB} min={-96} max={24} step={0.5} unit="dB" onChange={(v) => api.setStripValue(side, index, "Gain", v)} />
        <NumberField label="Delay" value={c.delay_ms} min={0} max={1000} step={0.1} decimals={2} unit="ms" onChange={(v) => api.setStripValue(side, index, "Delay", v)} />
        <NumberField label={side === "input" ? "Hardware in" : "Hardware out"} value={c.hardware} min={0} max={512} step={1} decimals={0} integer onChange={(v) => api.setHardware(side, index, v)} />
      </div>

      <Section
        title="EQ"
        actions={
          <>
            <span class={c.eq.enabled ? "badge ok" : "badge"} title="Switched on and off in the show, not from this page">
              {c.eq.enabled ? "In" : "Bypassed"}
            </span>
            <NumberField label="Out" value={c.eq.gain_dB} min={-24} max={24} step={0.5} unit="dB" onChange={(v) => api.setStripValue(side, index, "EqOutputGain", v)} />
          </>
        }
      >
        <EqCurve
          eq={c.eq}
          selectedBand={band}
          onBandDrag={(d) => {
            setBand(d.band);
            const b = c.eq.bands[d.band];
            if (d.frequency !== b.frequency) api.setBandValue(side, index, d.band, "Frequency", d.frequency);
            if (d.gain_dB !== b.gain_dB) api.setBandValue(side, index, d.band, "Gain", d.gain_dB);
          }}
        />
        <div class="bands">
          {c.eq.bands.map((b, i) => (
            <div key={i} class={`band${b.enabled ? "" : " off"}${band === i ? " selected" : ""}`} onFocusIn={() => setBand(i)} onPointerEnter={() => setBand(i)}>
              <Toggle on={b.enabled} label={String(i + 1)} title={`Band ${i + 1}`} onChange={(on) => api.setBandEnabled(side, index, i, on)} />
              <select aria-label={`Band ${i + 1} filter`} value={String(b.filterType)} onChange={(e) => api.setBandType(side, index, i, Number((e.currentTarget as HTMLSelectElement).value))}>
                {filterTypeNames.map((n, t) => (
                  <option key={t} value={String(t)}>
                    {n}
                  </option>
                ))}
                {(b.filterType < 0 || b.filterType >= filterTypeNames.length) && <option value={String(b.filterType)}>Unknown ({b.filterType})</option>}
              </select>
              <NumberField value={b.frequency} min={10} max={24000} step={1} decimals={b.frequency < 1000 ? 0 : 0} unit="Hz" log title="Frequency" onChange={(v) => api.setBandValue(side, index, i, "Frequency", Math.round(v))} />
              <NumberField value={b.gain_dB} min={-24} max={24} step={0.5} unit="dB" title="Gain" disabled={!filterUsesGain(b.filterType)} onChange={(v) => api.setBandValue(side, index, i, "Gain", v)} />
              <NumberField value={b.q} min={0.1} max={20} step={0.05} decimals={2} unit="Q" title="Q" disabled={!filterUsesQ(b.filterType)} onChange={(v) => api.setBandValue(side, index, i, "Q", v)} />
            </div>
          ))}
        </div>
      </Section>

      <Section title="Dynamics" actions={<NumberField label="Make-up" value={c.dynamics.makeupGain_dB} min={-24} max={24} step={0.5} unit="dB" onChange={(v) => api.setStripValue(side, index, "DynamicsMakeupGain", v)} />}>
        <StageEditor
          title="Compressor"
          stage={c.dynamics.compressor}
          onEnabled={(on) => api.setStripSwitch(side, index, "CompressorEnabled", on)}
          onValue={(p, v) => api.setStripValue(side, index, `Compressor${p}`, v)}
        />
        <StageEditor
          title="Expander"
          stage={c.dynamics.expander}
          onEnabled={(on) => api.setStripSwitch(side, index, "ExpanderEnabled", on)}
          onValue={(p, v) => api.setStripValue(side, index, `Expander${p}`, v)}
        />
      </Section>

      {side === "output" && c.directInputs && (
        <Section title="Direct inputs">
          {c.directInputs.length === 0 && <p class="muted">None.</p>}
          {c.directInputs.map((d) => (
            <div key={d.inputChannel} class="direct">
              <span class="direct-name">In {d.inputChannel + 1}</span>
              <NumberField value={d.gain_dB} min={-96} max={24} step={0.5} unit="dB" title="Gain" onChange={(v) => api.setDirectInput(index, d.inputChannel, "Gain", v)} />
              <NumberField value={d.delay_ms} min={0} max={1000} step={0.1} decimals={2} unit="ms" title="Delay" onChange={(v) => api.setDirectInput(index, d.inputChannel, "Delay", v)} />
              <button type="button" onClick={() => api.removeDirectInput(index, d.inputChannel)}>
                Remove
              </button>
            </div>
          ))}
          <div class="form-row">
            <TextField value={newDirect} label="Input channel number" placeholder="input no." class="short" onCommit={setNewDirect} />
            <button
              type="button"
              onClick={() => {
                const n = Number(newDirect.trim());
                if (!Number.isInteger(n) || n < 1 || n > props.inputCount) {
                  setDirectError(props.inputCount === 0 ? "The show has no input channels" : `Input channel 1 to ${props.inputCount}`);
                  return;
                }
                if (c.directInputs?.some((d) => d.inputChannel === n - 1)) {
                  setDirectError(`Input ${n} already feeds this output`);
                  return;
                }
                setDirectError(undefined);
                api.addDirectInput(index, n - 1);
              }}
            >
              Add
            </button>
            {directError && (
              <span class="refusal" role="alert">
                {directError}
              </span>
            )}
          </div>
        </Section>
      )}
    </aside>
  );
}

export function ChannelsPanel(props: { side: Side }) {
  const { side } = props;
  const { app, api } = usePage();
  const docName = side === "input" ? "inputChannels.json" : "outputChannels.json";
  const meterName = side === "input" ? "inputmetering.json" : "outputmetering.json";
  const channels = app.store.get(docName).value;
  const inputCount = app.store.get("inputChannels.json").value.length;
  const metering: MeteringDoc | null = app.store.get(meterName).value;
  const errors = app.store.errors.value;
  const show = app.store.get("show.json").value;
  const [selected, setSelected] = useState<number | undefined>(undefined);
  const [scrollTop, setScrollTop] = useState(0);
  const [viewHeight, setViewHeight] = useState(600);
  const list = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const el = list.current;
    if (!el) return;
    const observer = new ResizeObserver(() => setViewHeight(el.clientHeight));
    observer.observe(el);
    setViewHeight(el.clientHeight);
    return () => observer.disconnect();
  }, []);
  useEffect(() => setSelected(undefined), [side]);

  const [first, last] = visibleRange(scrollTop, viewHeight, channels.length);
  const soloed = channels.filter((c) => c.solo).length;
  const chosen = selected !== undefined && selected < channels.length ? selected : undefined;
  const label = side === "input" ? "Inputs" : "Outputs";

  const rows = [];
  for (let i = first; i < last; i++) {
    rows.push(
      <StripRow
        key={i}
        side={side}
        index={i}
        channel={channels[i]}
        level={metering?.levels[i]}
        comp={metering?.compressorGainReduction[i]}
        exp={metering?.expanderGainReduction[i]}
        selected={i === chosen}
        onSelect={setSelected}
        api={api}
      />,
    );
  }

  return (
    <div class="panel channels-panel">
      <div class="channels-main">
        <div class="channels-bar">
          <h2>
            {label} <span class="count">{channels.length}</span>
          </h2>
          {metering && metering.levels.length === 0 && <span class="muted">{show?.showType === "live" ? "No meters from the Core" : "No meters while offline"}</span>}
          <button type="button" class={soloed ? "solo-release active" : "solo-release"} disabled={soloed === 0} onClick={() => api.resetSolo(side)}>
            {soloed ? `Release ${soloed} solo${soloed > 1 ? "s" : ""}` : "No solo"}
          </button>
        </div>
        <Problems messages={[errors[docName] && `${label}: ${errors[docName]}`, errors[meterName] && `Meters: ${errors[meterName]}`]} />
        <div class="strip-head">
          <span />
          <span>#</span>
          <span>Name</span>
          <span>Level</span>
          <span>Gain</span>
          <span>Mute · Solo · Ø</span>
          <span>Delay</span>
          <span>Processing</span>
          <span>Patch</span>
        </div>
        <div class="strip-list" ref={list} onScroll={(e) => setScrollTop((e.currentTarget as HTMLDivElement).scrollTop)}>
          {channels.length === 0 ? (
            <p class={errors[docName] ? "refusal empty" : "muted empty"}>{errors[docName] ? `The ${label.toLowerCase()} could not be read.` : `No ${label.toLowerCase()} in this show.`}</p>
          ) : (
            <div class="strip-space" style={{ height: `${channels.length * rowHeight}px` }}>
              {rows}
            </div>
          )}
        </div>
      </div>
      {chosen !== undefined ? (
        <ChannelDetail side={side} index={chosen} channel={channels[chosen]} inputCount={inputCount} api={api} />
      ) : (
        <aside class="detail empty">
          <p class="muted">Select a channel to edit its EQ and dynamics.</p>
        </aside>
      )}
    </div>
  );
}
