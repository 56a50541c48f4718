// The page's state: one signal per document (the last good copy), the last error of each, and the
// link to the program. Documents arrive through the poller; a refused document keeps the last
// good copy and records why.

import { signal, type Signal } from "@preact/signals";
import { Bridge, httpFetchText, type FetchText, type JuceGlobal } from "./bridge/juce";
import * as docs from "./bridge/documents";
import { Poller } from "./bridge/poller";

interface Entry<T> {
  value: Signal<T>;
  parse: (v: unknown) => T;
  emptyAs?: unknown;
}

function entry<T>(initial: T, parse: (v: unknown) => T, emptyAs?: unknown): Entry<T> {
  return { value: signal(initial), parse, emptyAs };
}

export function createStore() {
  const documents = {
    "show.json": entry<docs.ShowDoc | null>(null, docs.parseShow),
    "coreConnection.json": entry<docs.CoreConnectionDoc | null>(null, docs.parseCoreConnection),
    "inputChannels.json": entry<docs.Channel[]>([], docs.parseChannels("input")),
    "outputChannels.json": entry<docs.Channel[]>([], docs.parseChannels("output")),
    "inputmetering.json": entry<docs.MeteringDoc | null>(null, docs.parseMetering),
    "outputmetering.json": entry<docs.MeteringDoc | null>(null, docs.parseMetering),
    "hardwarechannels.json": entry<docs.HardwareChannelsDoc | null>(null, docs.parseHardwareChannels),
    "mainControls.json": entry<docs.MainControlsDoc | null>(null, docs.parseMainControls),
    "audioTest.json": entry<docs.AudioTestDoc | null>(null, docs.parseAudioTest),
    "recentlyOpenedShows.json": entry<docs.RecentShow[]>([], docs.parseRecentShows),
    "availableRemoteShows.json": entry<docs.RemoteShowEntry[]>([], docs.parseRemoteShows, []),
  };
  type Known = keyof typeof documents;
  // Documents whose panels do not exist yet are still fetched (the program expects the traffic)
  // and checked to be JSON, and kept raw.
  const raw = new Map<string, Signal<unknown>>();
  const errors = signal<Record<string, string>>({});

  function setError(name: string, message: string | undefined) {
    const current = errors.value[name];
    if (current === message) return;
    const next = { ...errors.value };
    if (message === undefined) delete next[name];
    else next[name] = message;
    errors.value = next;
  }

  // Most polled documents do not change between ticks: an unchanged text is not parsed again,
  // so nothing that shows it is drawn again.
  const lastText = new Map<string, string>();

  function deliver(name: string, text: string): boolean {
    if (lastText.get(name) === text && !(name in errors.value)) return true;
    try {
      if (name in documents) {
        const e = documents[name as Known] as Entry<unknown>;
        e.value.value = docs.parseText(text, e.parse, e.emptyAs);
      } else {
        const value = docs.parseText(text, docs.parseAnyJson);
        let s = raw.get(name);
        if (!s) raw.set(name, (s = signal<unknown>(null)));
        s.value = value;
      }
      lastText.set(name, text);
      setError(name, undefined);
      return true;
    } catch (error) {
      lastText.delete(name);
      setError(name, error instanceof docs.ParseError ? `refused: ${error.message}` : String(error));
      return false;
    }
  }

  return {
    documents,
    raw,
    errors,
    deliver,
    failed(name: string, error: unknown) {
      const text = error instanceof Error ? error.message : String(error);
      setError(name, text || "request failed");
    },
    get<K extends Known>(name: K): (typeof documents)[K]["value"] {
      return documents[name].value;
    },
  };
}

export type Store = ReturnType<typeof createStore>;

export interface App {
  bridge: Bridge;
  store: Store;
  poller: Poller;
  version: string;
  buildDate: string;
  closing: Signal<boolean>;
  /** The last "data-changed" payload that named no known data set, for the status line. */
  strayEvent: Signal<string>;
}

export function createApp(juce: JuceGlobal | undefined, fetchText: FetchText = httpFetchText()): App {
  const bridge = new Bridge(juce);
  const store = createStore();
  const poller = new Poller({ fetchText, deliver: store.deliver, failed: store.failed });
  const closing = signal(false);
  const strayEvent = signal("");
  bridge.on("data-changed", (payload) => {
    if (!poller.dataChanged(payload)) strayEvent.value = String(payload);
  });
  bridge.on("prepare-close", () => {
    poller.stop();
    closing.value = true;
    bridge.fire("closeWindow");
  });
  return {
    bridge,
    store,
    poller,
    version: bridge.initialisationText("version"),
    buildDate: bridge.initialisationText("buildDate"),
    closing,
    strayEvent,
  };
}
