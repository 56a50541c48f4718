import { useState } from "preact/hooks";
import { usePage, useAction } from "./context";
import { ActionNote } from "./ActionNote";
import { Problems, Section, TextField, checkRange, parseTyped } from "./controls";
import { linkState } from "./TopBar";

export function validHost(text: string): string | undefined {
  const t = text.trim();
  if (t === "") return "Enter a host name or address";
  if (/\s/.test(t)) return "A host has no spaces";
  return undefined;
}

export function CorePanel() {
  const { app, api } = usePage();
  const core = app.store.get("coreConnection.json").value;
  const show = app.store.get("show.json").value;
  const remoteShows = app.store.get("availableRemoteShows.json").value;
  const errors = app.store.errors.value;
  const [host, setHost] = useState("");
  const [port, setPort] = useState("50000");
  const [connectError, setConnectError] = useState<string | undefined>();
  const [transfer, runTransfer] = useAction("Done");
  const live = show?.showType === "live";
  const link = linkState(show, core, true);

  const connect = (h: string, p: number) => {
    setConnectError(undefined);
    if (!api.openRemoteShowConnection(h, p)) setConnectError("The program's bridge is missing");
  };
  const connectTyped = () => {
    const hostRefusal = validHost(host);
    const p = parseTyped(port);
    const portRefusal = checkRange(p, 1, 65535, "", true);
    if (hostRefusal || portRefusal) {
      setConnectError(hostRefusal ?? `Port: ${portRefusal}`);
      return;
    }
    connect(host.trim(), p as number);
  };

  return (
    <div class="panel core-panel">
      <Problems
        messages={[
          errors["coreConnection.json"] && `Core connection: ${errors["coreConnection.json"]}`,
          errors["availableRemoteShows.json"] && `Shows on the Core: ${errors["availableRemoteShows.json"]}`,
        ]}
      />
      <Section title="Link">
        <div class={`link-state link-${link.tone}`}>
          <span class="dot" /> {link.text}
        </div>
        {live && core ? (
          <dl class="facts">
            <dt>Core</dt>
            <dd>{core.connectedService ? `${core.connectedService}:${core.connectedPort}` : <span class="muted">no socket</span>}</dd>
            <dt>Instance</dt>
            <dd>
              <TextField value={core.instanceName ?? ""} label="Instance name" onCommit={(n) => api.setInstanceName(n)} />
            </dd>
            <dt>Audio</dt>
            <dd>{core.audioSpecs || <span class="muted">not reported yet</span>}</dd>
          </dl>
        ) : (
          <p class="muted">The open show is not on a Core. Connecting to one below closes the open show (you are asked to save its changes first).</p>
        )}
      </Section>

      <Section title="Cores found on the network">
        {!core || core.availableServices.length === 0 ? (
          <p class="muted">No Core found yet.</p>
        ) : (
          <table class="table">
            <thead>
              <tr>
                <th>Name</th>
                <th>Address</th>
                <th>Version</th>
                <th>Protocol</th>
                <th />
              </tr>
            </thead>
            <tbody>
              {core.availableServices.map((s) => {
                const address = s.ipAddresses[0] ?? s.host;
                return (
                  <tr key={s.fullName}>
                    <td>
                      <div class="list-main">{s.name || s.fullName}</div>
                      {s.description && <div class="list-sub">{s.description}</div>}
                    </td>
                    <td class="mono">
                      {address}:{s.port}
                    </td>
                    <td class="mono">{s.version}</td>
                    <td>
                      <span class={s.compatible ? "badge ok" : "badge bad"} title={s.compatible ? "Compatible with this program" : "This program speaks protocol 3.x"}>
                        {s.protocolVersion || "?"} {s.compatible ? "compatible" : "incompatible"}
                      </span>
                    </td>
                    <td>
                      <button type="button" disabled={!s.compatible} title={s.compatible ? undefined : "Its protocol does not fit this program"} onClick={() => connect(address, s.port)}>
                        Connect
                      </button>
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        )}
        <div class="form-row">
          <label>
            Host <TextField value={host} label="Core host" placeholder="10.0.0.12" onCommit={setHost} />
          </label>
          <label>
            Port <TextField value={port} label="Core port" class="short" onCommit={setPort} />
          </label>
          <button type="button" onClick={connectTyped}>
            Connect
          </button>
          {connectError && (
            <span class="refusal" role="alert">
              {connectError}
            </span>
          )}
        </div>
      </Section>

      <Section
        title="Shows on the Core"
        actions={
          <>
            <button type="button" disabled={!live || transfer.busy} onClick={() => runTransfer(() => api.uploadShow())}>
              Upload a show…
            </button>
            <button type="button" disabled={!live || !show?.isRemoteShowLoaded} onClick={() => api.closeRemoteShow()}>
              Close the Core's show
            </button>
          </>
        }
      >
        <ActionNote state={transfer} />
        {!live ? (
          <p class="muted">Connect to a Core to see its shows.</p>
        ) : remoteShows.length === 0 ? (
          <p class="muted">The Core lists no shows.</p>
        ) : (
          <ul class="list">
            {remoteShows.map((r) => (
              <li key={r.id} class="list-row">
                <span class="list-main">{r.name}</span>
                <button type="button" onClick={() => api.openRemoteShow(r.id)}>
                  Open
                </button>
                <button type="button" disabled={transfer.busy} onClick={() => runTransfer(() => api.downloadRemoteShow(r.id))}>
                  Download…
                </button>
              </li>
            ))}
          </ul>
        )}
      </Section>
    </div>
  );
}
