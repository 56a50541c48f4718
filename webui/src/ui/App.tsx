import { signal } from "@preact/signals";
import { Page, type PageContext } from "./context";
import { TopBar } from "./TopBar";
import { ShowPanel } from "./ShowPanel";
import { CorePanel } from "./CorePanel";
import { ChannelsPanel } from "./ChannelsPanel";
import { MainPanel } from "./MainPanel";
import { AudioTestPanel } from "./AudioTestPanel";

const panels = [
  { id: "show", label: "Show" },
  { id: "core", label: "Core" },
  { id: "inputs", label: "Inputs" },
  { id: "outputs", label: "Outputs" },
  { id: "main", label: "Main" },
  { id: "test", label: "Audio test" },
] as const;
type PanelId = (typeof panels)[number]["id"];

function initialPanel(): PanelId {
  const wanted = typeof location !== "undefined" ? location.hash.slice(1) : "";
  return (panels.find((p) => p.id === wanted)?.id ?? "show") as PanelId;
}
export const currentPanel = signal<PanelId>(initialPanel());
if (typeof window !== "undefined") window.addEventListener("hashchange", () => (currentPanel.value = initialPanel()));

export function App(props: { page: PageContext }) {
  const { app } = props.page;
  const panel = currentPanel.value;
  const inputs = app.store.get("inputChannels.json").value.length;
  const outputs = app.store.get("outputChannels.json").value.length;
  return (
    <Page.Provider value={props.page}>
      <div class="shell">
        <TopBar />
        {!app.bridge.available && <div class="banner refusal">The program's bridge is missing: this page is not running inside the program, so nothing can be changed.</div>}
        <nav class="nav" aria-label="Panels">
          {panels.map((p) => (
            <button
              key={p.id}
              type="button"
              class={panel === p.id ? "nav-item active" : "nav-item"}
              aria-current={panel === p.id ? "page" : undefined}
              onClick={() => {
                currentPanel.value = p.id;
                history.replaceState(null, "", "#" + p.id);
              }}
            >
              {p.label}
              {p.id === "inputs" && <span class="nav-count">{inputs}</span>}
              {p.id === "outputs" && <span class="nav-count">{outputs}</span>}
            </button>
          ))}
        </nav>
        <main class="content">
          {panel === "show" && <ShowPanel />}
          {panel === "core" && <CorePanel />}
          {panel === "inputs" && <ChannelsPanel side="input" />}
          {panel === "outputs" && <ChannelsPanel side="output" />}
          {panel === "main" && <MainPanel />}
          {panel === "test" && <AudioTestPanel />}
        </main>
      </div>
    </Page.Provider>
  );
}
