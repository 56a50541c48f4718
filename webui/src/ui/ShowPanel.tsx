import { useState } from "preact/hooks";
import { usePage, useAction } from "./context";
import { ActionNote } from "./ActionNote";
import { NumberField, Problems, Section, TextField } from "./controls";
import { exampleShows, maxChannels } from "../bridge/functions";

export function ShowPanel() {
  const { app, api } = usePage();
  const show = app.store.get("show.json").value;
  const recent = app.store.get("recentlyOpenedShows.json").value;
  const errors = app.store.errors.value;
  const [save, runSave] = useAction("Saved", "Not saved: the program reported a failure (or the file dialog was cancelled)");
  const hasShow = !!show && show.showType !== "none";
  const offline = show?.showType === "offline";

  return (
    <div class="panel show-panel">
      <Problems messages={[errors["show.json"] && `Show: ${errors["show.json"]}`, errors["recentlyOpenedShows.json"] && `Recent shows: ${errors["recentlyOpenedShows.json"]}`]} />
      <Section
        title="Show"
        actions={
          <>
            <button type="button" onClick={() => api.createLocalShow()}>
              New
            </button>
            <button type="button" onClick={() => api.openLocalShow()}>
              Open…
            </button>
            <button type="button" disabled={!hasShow || save.busy} onClick={() => runSave(() => api.saveShow())}>
              Save
            </button>
            <button type="button" disabled={!offline || save.busy} title={offline ? undefined : "Only an offline show can be saved under a new name"} onClick={() => runSave(() => api.saveShowAs())}>
              Save as…
            </button>
            <button type="button" disabled={!hasShow} onClick={() => api.closeShow()}>
              Close
            </button>
          </>
        }
      >
        <ActionNote state={save} />
        {hasShow && show ? (
          <dl class="facts">
            <dt>Name</dt>
            <dd>
              <TextField value={show.name} label="Show name" onCommit={(name) => api.setShowName(name)} validate={(t) => (t.trim() === "" ? "A show needs a name" : undefined)} />
            </dd>
            <dt>State</dt>
            <dd>{show.dirty ? <span class="unsaved">● Unsaved changes</span> : <span class="muted">Saved</span>}</dd>
            <dt>Kind</dt>
            <dd>{show.showType === "offline" ? "Offline show" : show.isRemoteShowLoaded ? "On the Core, loaded" : "On the Core, no show loaded"}</dd>
            {show.projectPath !== undefined && (
              <>
                <dt>File</dt>
                <dd class="path">
                  {show.projectPath || <span class="muted">not saved to a file yet</span>}
                  {show.projectPath && (
                    <button type="button" class="link-button" onClick={() => api.revealShowFile()}>
                      Show in folder
                    </button>
                  )}
                </dd>
              </>
            )}
            <dt>Input strips</dt>
            <dd>
              <StripCount current={show.numInputChannelstrips} what="input" onApply={(n) => api.setNumInputChannelstrips(n)} />
            </dd>
            <dt>Output strips</dt>
            <dd>
              <StripCount current={show.numOutputChannelstrips} what="output" onApply={(n) => api.setNumOutputChannelstrips(n)} />
            </dd>
          </dl>
        ) : (
          <p class="muted">No show is open. Start a new one, open a file, an example or a recent show, or connect to a Core.</p>
        )}
      </Section>
      <div class="columns">
        <Section title="Recent shows">
          {recent.length === 0 ? (
            <p class="muted">None yet.</p>
          ) : (
            <ul class="list">
              {recent.map((r) => (
                <li key={r.path}>
                  <button type="button" class="list-button" title={r.path} onClick={() => api.openLocalShow(r.path)}>
                    <span class="list-main">{r.showName || r.path}</span>
                    <span class="list-sub">{r.path}</span>
                  </button>
                </li>
              ))}
            </ul>
          )}
        </Section>
        <Section title="Example shows">
          <ul class="list">
            {exampleShows.map((e) => (
              <li key={e.id}>
                <button type="button" class="list-button" onClick={() => api.openExampleShow(e.id)}>
                  <span class="list-main">{e.label}</span>
                </button>
              </li>
            ))}
          </ul>
        </Section>
      </div>
    </div>
  );
}

/** A channel-strip count. Lowering it removes channels from the end, so a new count is only
 * sent when applied, and lowering says which channels go. */
function StripCount(props: { current: number; what: string; onApply: (n: number) => void }) {
  const [proposed, setProposed] = useState<number | null>(null);
  const changed = proposed !== null && proposed !== props.current;
  const losing = changed && (proposed as number) < props.current;
  return (
    <span class="strip-count">
      <NumberField value={proposed ?? props.current} min={0} max={maxChannels} step={1} decimals={0} integer title={`Number of ${props.what} channel strips`} onChange={setProposed} />
      {changed && (
        <>
          <button
            type="button"
            class={losing ? "danger" : undefined}
            onClick={() => {
              props.onApply(proposed as number);
              setProposed(null);
            }}
          >
            {losing ? "Remove" : "Apply"}
          </button>
          <button type="button" onClick={() => setProposed(null)}>
            Cancel
          </button>
          {losing && (
            <span class="refusal">
              {proposed === 0
                ? `removes all ${props.current} ${props.what} channels`
                : `removes ${props.what} channels ${(proposed as number) + 1}${(proposed as number) + 1 < props.current ? `–${props.current}` : ""}`}
            </span>
          )}
        </>
      )}
    </span>
  );
}
