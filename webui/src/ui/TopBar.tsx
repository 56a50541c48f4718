import { usePage } from "./context";
import type { CoreConnectionDoc, ShowDoc } from "../bridge/documents";

export type LinkState = { tone: "ok" | "bad" | "idle" | "wait"; text: string; detail?: string };

/** What the top bar says about the link, from the show and Core documents. */
export function linkState(show: ShowDoc | null, core: CoreConnectionDoc | null, programAnswering: boolean): LinkState {
  if (!programAnswering) return { tone: "bad", text: "Program not answering", detail: "The page gets no documents from the program" };
  if (!show || !core) return { tone: "wait", text: "Starting…" };
  if (show.showType !== "live") return { tone: "idle", text: "No Core link" };
  if (core.connected) return { tone: "ok", text: "Core linked", detail: `${core.connectedService}:${core.connectedPort}` };
  if (core.connectedPort === -1) return { tone: "bad", text: "Core lost", detail: "The link to the Core is closed" };
  return { tone: "bad", text: "Core not linked" };
}

export function TopBar() {
  const { app } = usePage();
  const show = app.store.get("show.json").value;
  const core = app.store.get("coreConnection.json").value;
  const errors = app.store.errors.value;
  const failing = Object.keys(errors);
  // The show document is polled every tick: when its requests fail (rather than being refused
  // for their content), the program is not answering.
  const showError = errors["show.json"];
  const link = linkState(show, core, !showError || showError.startsWith("refused"));

  let where = "";
  if (show?.showType === "offline") where = "Offline";
  else if (show?.showType === "live") {
    const name = core?.instanceName ? ` · ${core.instanceName}` : "";
    where = core && core.connectedService && core.connectedService !== "none" ? `Core ${core.connectedService}:${core.connectedPort}${name}` : `Core${name}`;
  }

  return (
    <header class="topbar">
      <div class="brand">Selvane</div>
      <div class="show-id">
        {show && show.showType !== "none" ? (
          <>
            <span class="show-name">{show.name || "Untitled show"}</span>
            {show.dirty && (
              <span class="unsaved" title="Unsaved changes">
                ● unsaved
              </span>
            )}
            <span class={`where where-${show.showType}`}>{where}</span>
          </>
        ) : (
          <span class="show-name none">No show open</span>
        )}
      </div>
      <div class={`link link-${link.tone}`} title={link.detail}>
        <span class="dot" />
        {link.text}
        {link.detail && link.tone !== "ok" && <span class="link-detail">{link.detail}</span>}
      </div>
      {app.closing.value && <div class="closing">Closing…</div>}
      {failing.length > 0 && (
        <div class="doc-errors" title={failing.map((n) => `${n}: ${errors[n]}`).join("\n")}>
          {failing.length} document{failing.length > 1 ? "s" : ""} failing
        </div>
      )}
      <div class="version" title={app.buildDate ? `Built ${app.buildDate}` : undefined}>
        {app.version || "version unknown"}
      </div>
    </header>
  );
}
