import { usePage } from "./context";
import { NumberField, Pending, Problems, Section, TextField, Toggle } from "./controls";
import { maxChannels } from "../bridge/functions";
import type { AudioTestMode } from "../bridge/documents";

/** "1-4, 9" (channel numbers from 1) to positions from 0; a text message when it cannot be read. */
export function parseChannelList(text: string, limit = maxChannels): number[] | string {
  const out = new Set<number>();
  for (const part of text.split(",").map((p) => p.trim()).filter((p) => p !== "")) {
    const m = /^(\d+)(?:\s*-\s*(\d+))?$/.exec(part);
    if (!m) return `"${part}" is not a channel number or range`;
    const a = Number(m[1]);
    const b = m[2] === undefined ? a : Number(m[2]);
    if (a < 1 || b < 1 || a > limit || b > limit) return `Channels run from 1 to ${limit}`;
    for (let n = Math.min(a, b); n <= Math.max(a, b); n++) out.add(n - 1);
  }
  return [...out].sort((x, y) => x - y);
}

/** Positions from 0 back to "1-4, 9". */
export function formatChannelList(indices: number[]): string {
  const sorted = [...new Set(indices)].sort((a, b) => a - b);
  const parts: string[] = [];
  for (let i = 0; i < sorted.length; ) {
    let j = i;
    while (j + 1 < sorted.length && sorted[j + 1] === sorted[j] + 1) j++;
    parts.push(j > i ? `${sorted[i] + 1}-${sorted[j] + 1}` : `${sorted[i] + 1}`);
    i = j + 1;
  }
  return parts.join(", ");
}

export function AudioTestPanel() {
  const { app, api } = usePage();
  const test = app.store.get("audioTest.json").value;
  const show = app.store.get("show.json").value;
  const error = app.store.errors.value["audioTest.json"];
  const modes: [AudioTestMode, string][] = [
    ["single", "One channel"],
    ["selected", "Selected channels"],
    ["all", "All channels"],
  ];
  return (
    <div class="panel audio-test-panel">
      <Problems messages={[test && error && `Audio test: ${error}`]} />
      <Section title="Audio test">
        {show?.showType !== "live" && <p class="muted">The test signal plays on a Core; while no Core is linked these settings go nowhere.</p>}
        {test ? (
          <div class="stack">
            <div class="form-row play-row">
              <Toggle on={test.isPlaying} tone="mute" label={test.isPlaying ? "■ Stop" : "▶ Play"} onChange={(on) => api.setAudioTestIsPlaying(on)} />
              {test.isPlaying && <span class="playing">Playing on output {test.currentChannel + 1}</span>}
            </div>
            <div class="detail-grid">
              <NumberField label="Level" value={test.gain_dB} min={-96} max={0} step={0.5} unit="dB" onChange={(v) => api.setAudioTestGain(v)} />
              <NumberField label="Duration" value={test.duration_s} min={0.1} max={60} step={0.1} unit="s" onChange={(v) => api.setAudioTestDuration(v)} />
            </div>
            <div class="segmented" role="radiogroup" aria-label="Test mode">
              {modes.map(([m, label]) => (
                <button key={m} type="button" role="radio" aria-checked={test.mode === m} class={test.mode === m ? "is-on" : ""} onClick={() => api.setAudioTestMode(m)}>
                  {label}
                </button>
              ))}
            </div>
            {test.mode === "single" && (
              <NumberField label="Channel" value={test.singleChannel + 1} min={1} max={maxChannels} step={1} decimals={0} integer onChange={(n) => api.setAudioTestSingleChannel(n - 1)} />
            )}
            {test.mode === "selected" && (
              <label class="form-row">
                Channels
                <TextField
                  value={formatChannelList(test.selectedChannels)}
                  label="Selected channels"
                  placeholder="1-8, 12"
                  validate={(t) => {
                    const r = parseChannelList(t);
                    return typeof r === "string" ? r : undefined;
                  }}
                  onCommit={(t) => {
                    const r = parseChannelList(t);
                    if (typeof r !== "string") api.setAudioTestSelectedChannels(r);
                  }}
                />
              </label>
            )}
          </div>
        ) : (
          <Pending error={error} />
        )}
      </Section>
    </div>
  );
}
