import { describe, expect, it } from "vitest";
import { Poller, changedDataSets, polledDocuments } from "../src/bridge/poller";

// A fetcher whose requests stay open until the test settles them.
function harness(accept: (name: string, text: string) => boolean = () => true) {
  const open = new Map<string, { resolve: (t: string) => void; reject: (e: unknown) => void }[]>();
  const asked: string[] = [];
  const delivered: string[] = [];
  const failures: string[] = [];
  const poller = new Poller({
    fetchText: (name) =>
      new Promise<string>((resolve, reject) => {
        asked.push(name);
        open.set(name, [...(open.get(name) ?? []), { resolve, reject }]);
      }),
    deliver: (name, text) => {
      delivered.push(name);
      return accept(name, text);
    },
    failed: (name) => failures.push(name),
  });
  const settle = async (name: string, outcome: "ok" | "fail", text = "{}") => {
    const list = open.get(name) ?? [];
    const first = list.shift();
    if (!first) throw new Error(`no open request for ${name}`);
    if (outcome === "ok") first.resolve(text);
    else first.reject(new Error("lost"));
    await new Promise((r) => setTimeout(r, 0));
  };
  return { poller, asked, delivered, failures, settle };
}

const changedDocs = changedDataSets.map((s) => s + ".json");

describe("polling scheduler", () => {
  it("asks for the 14 polled documents and the 7 change-announced ones on the first tick", () => {
    const h = harness();
    const asked = h.poller.tick();
    expect(polledDocuments).toHaveLength(14);
    expect(changedDataSets).toHaveLength(7);
    expect(new Set(asked)).toEqual(new Set([...polledDocuments, ...changedDocs]));
  });

  // Each row: what happens to one document between the first tick and a second tick, and
  // whether the second tick asks for it again.
  const table: { doc: string; between: ("ok" | "fail" | "event")[]; askedAgain: boolean; why: string }[] = [
    { doc: "show.json", between: [], askedAgain: false, why: "polled, still pending" },
    { doc: "show.json", between: ["ok"], askedAgain: true, why: "polled, answered" },
    { doc: "show.json", between: ["fail"], askedAgain: true, why: "polled, failed" },
    { doc: "inputmetering.json", between: ["ok"], askedAgain: true, why: "metering is polled" },
    { doc: "inputChannels.json", between: ["ok"], askedAgain: false, why: "change-announced, answered, no event" },
    { doc: "inputChannels.json", between: ["fail"], askedAgain: true, why: "change-announced, failed" },
    { doc: "inputChannels.json", between: ["ok", "event"], askedAgain: true, why: "event after the answer" },
    { doc: "inputChannels.json", between: ["event"], askedAgain: false, why: "event while pending: not a second request" },
    { doc: "releases.json", between: ["ok"], askedAgain: false, why: "releases only on its event" },
    { doc: "recentlyOpenedShows.json", between: ["ok", "event"], askedAgain: true, why: "recent shows on its event" },
  ];
  it.each(table)("$why ($doc)", async ({ doc, between, askedAgain }) => {
    const h = harness();
    h.poller.tick();
    for (const step of between) {
      if (step === "event") h.poller.dataChanged(doc.replace(/\.json$/, ""));
      else await h.settle(doc, step);
    }
    expect(h.poller.tick().includes(doc)).toBe(askedAgain);
  });

  it("an event during a pending request asks again once that request has ended", async () => {
    const h = harness();
    h.poller.tick();
    h.poller.dataChanged("outputChannels");
    expect(h.poller.tick()).not.toContain("outputChannels.json");
    await h.settle("outputChannels.json", "ok");
    expect(h.poller.tick()).toContain("outputChannels.json");
    await h.settle("outputChannels.json", "ok");
    expect(h.poller.tick()).not.toContain("outputChannels.json");
  });

  it("a refused document counts as a failure", async () => {
    const h = harness((name) => name !== "systems.json");
    h.poller.tick();
    await h.settle("systems.json", "ok", "garbage");
    await h.settle("loudspeakers.json", "ok");
    const second = h.poller.tick();
    expect(second).toContain("systems.json");
    expect(second).not.toContain("loudspeakers.json");
  });

  it("ignores events that name no known data set", () => {
    const h = harness();
    expect(h.poller.dataChanged("Show")).toBe(false);
    expect(h.poller.dataChanged(42)).toBe(false);
    expect(h.poller.dataChanged("venueLayers")).toBe(true);
  });

  it("a fetcher that throws at once is a failed request, not a broken scheduler", async () => {
    const failures: string[] = [];
    const poller = new Poller({
      fetchText: () => {
        throw new Error("boom");
      },
      deliver: () => true,
      failed: (name) => failures.push(name),
    });
    poller.tick();
    await new Promise((r) => setTimeout(r, 0));
    expect(failures).toHaveLength(21);
    expect(poller.tick()).toHaveLength(21);
  });

  it("after stop, sends nothing and drops answers still arriving", async () => {
    const h = harness();
    h.poller.tick();
    h.poller.stop();
    h.poller.dataChanged("inputChannels");
    expect(h.poller.tick()).toEqual([]);
    await h.settle("show.json", "ok");
    await h.settle("inputChannels.json", "fail");
    expect(h.delivered).toEqual([]);
    expect(h.failures).toEqual([]);
    expect(h.poller.tick()).toEqual([]);
  });

  it("start ticks at once and then every 60 ms", async () => {
    const h = harness();
    h.poller.start(5);
    const first = h.asked.length;
    expect(first).toBe(21);
    await h.settle("show.json", "ok");
    await new Promise((r) => setTimeout(r, 20));
    h.poller.stop();
    expect(h.asked.filter((n) => n === "show.json").length).toBe(2);
  });
});
