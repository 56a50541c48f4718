// The polling scheduler. Every 60 ms it asks again for each polled document that has no request
// under way; the documents of the change-announced data sets it asks for on its first tick, after a
// "data-changed" event that names them, and after a failed request, never otherwise. After stop()
// (the program's "prepare-close") it sends nothing more and drops answers still arriving.

import type { FetchText } from "./juce";

export const pollIntervalMs = 60;

export const polledDocuments = [
  "venueModel.json",
  "coreConnection.json",
  "hardwarechannels.json",
  "sources.json",
  "osc.json",
  "oscdata.json",
  "boundaries.json",
  "inputmetering.json",
  "outputmetering.json",
  "snapshots.json",
  "audioTest.json",
  "show.json",
  "mainControls.json",
  "availableRemoteShows.json",
] as const;

export const changedDataSets = [
  "inputChannels",
  "outputChannels",
  "loudspeakers",
  "venueLayers",
  "systems",
  "recentlyOpenedShows",
  "releases",
] as const;

export type PolledDocument = (typeof polledDocuments)[number];
export type ChangedDataSet = (typeof changedDataSets)[number];

export interface PollerHooks {
  fetchText: FetchText;
  /** Hands over a document's text; false when the text was refused (counts as a failure). */
  deliver(name: string, text: string): boolean;
  failed(name: string, error: unknown): void;
}

export class Poller {
  private readonly hooks: PollerHooks;
  private readonly pending = new Set<string>();
  /** Change-announced documents to ask for at the next tick. */
  private readonly stale = new Set<string>(changedDataSets.map((set) => set + ".json"));
  private stopped = false;
  private timer: ReturnType<typeof setInterval> | undefined;

  constructor(hooks: PollerHooks) {
    this.hooks = hooks;
  }

  isPending(name: string): boolean {
    return this.pending.has(name);
  }

  get isStopped(): boolean {
    return this.stopped;
  }

  /** One round: returns the documents asked for. */
  tick(): string[] {
    if (this.stopped) return [];
    const asked: string[] = [];
    for (const name of polledDocuments) {
      if (!this.pending.has(name)) asked.push(name);
    }
    for (const name of this.stale) {
      if (!this.pending.has(name)) {
        this.stale.delete(name);
        asked.push(name);
      }
    }
    asked.forEach((name) => this.request(name));
    return asked;
  }

  /** The payload of a "data-changed" event; false when it names no known data set. */
  dataChanged(payload: unknown): boolean {
    if (typeof payload !== "string" || !(changedDataSets as readonly string[]).includes(payload)) return false;
    // Marked even while a request is under way: that answer may predate the change.
    this.stale.add(payload + ".json");
    return true;
  }

  start(intervalMs = pollIntervalMs): void {
    if (this.stopped || this.timer !== undefined) return;
    this.tick();
    this.timer = setInterval(() => this.tick(), intervalMs);
  }

  stop(): void {
    this.stopped = true;
    if (this.timer !== undefined) clearInterval(this.timer);
    this.timer = undefined;
  }

  private request(name: string): void {
    this.pending.add(name);
    let promise: Promise<string>;
    try {
      promise = this.hooks.fetchText(name);
    } catch (error) {
      promise = Promise.reject(error);
    }
    promise.then(
      (text) => {
        this.pending.delete(name);
        if (this.stopped) return;
        let accepted = false;
        try {
          accepted = this.hooks.deliver(name, text);
        } catch (error) {
          this.hooks.failed(name, error);
        }
        if (!accepted) this.markFailed(name);
      },
      (error) => {
        this.pending.delete(name);
        if (this.stopped) return;
        this.hooks.failed(name, error);
        this.markFailed(name);
      },
    );
  }

  private markFailed(name: string): void {
    if ((changedDataSets as readonly string[]).includes(name.replace(/\.json$/, ""))) this.stale.add(name);
  }
}
