// Fixture documents shaped like the program's, for the tests and the development harness.
import type { Channel } from "../src/bridge/documents";

const palette = ["#e5484d", "#f5a524", "#46a758", "#3e9cf5", "#8e4ec6", "#d6409f", "#12a594", "#aaaaaa"];
const names = ["Kick", "Snare", "Hi-hat", "Tom 1", "Tom 2", "OH L", "OH R", "Bass DI", "Gtr 1", "Gtr 2", "Keys L", "Keys R", "Vox 1", "Vox 2", "Vox 3", "Playback L"];

function band(filterType: number, frequency: number, gain_dB = 0, q = 0.707, enabled = false) {
  return { enabled, filterType, frequency, gain_dB, q };
}

export function channel(i: number, side: "input" | "output"): Record<string, unknown> {
  const base: Record<string, unknown> = {
    name: side === "input" ? (names[i] ?? `Input ${i + 1}`) : `Out ${i + 1}`,
    gain_dB: i === 2 ? -4.5 : i === 12 ? 2.0 : 0.0,
    mute: i === 5,
    solo: i === 12,
    [side === "input" ? "hardwareInput" : "hardwareOutput"]: i + 1,
    delay_ms: i === 7 ? 1.25 : 0.0,
    colour: palette[i % palette.length],
    polarisationflip: i === 1,
    dynamics: {
      makeupGain_dB: 0.0,
      expander: { enabled: i === 0, threshold_dB: -50.0, ratio: 2.0, attack_ms: 1.0, release_ms: 100.0, knee_dB: 3.0 },
      compressor: { enabled: i === 12, threshold_dB: -18.0, ratio: 3.0, attack_ms: 10.0, release_ms: 120.0, knee_dB: 6.0 },
    },
    eq: {
      gain_dB: 0.0,
      enabled: i !== 3,
      bands: [
        band(1, 80, 0, 0.707, i === 12),
        band(8, 250, i === 12 ? -3.5 : 0, 1.4, i === 12),
        band(8, 500, 0, 1.0),
        band(8, 1000, 0, 1.0),
        band(8, 2000, 0, 1.0),
        band(8, 3500, i === 12 ? 4 : 0, 2.0, i === 12),
        band(8, 6000, 0, 1.0),
        band(11, 16000, 0, 0.707),
      ],
    },
  };
  if (side === "output") base.directInputs = i === 0 ? [{ inputChannel: 3, gain_dB: -6.0, delay_ms: 0.0 }] : [];
  return base;
}

export function channelsDoc(side: "input" | "output", count: number) {
  const key = side === "input" ? "inputChannels" : "outputChannels";
  return { [key]: Array.from({ length: count }, (_, i) => channel(i, side)) };
}

export function meteringDoc(seed = 1) {
  const levels = Array.from({ length: 512 }, (_, i) => (i < 16 ? Math.abs(Math.sin(i * 1.7 + seed)) * 0.8 : 0));
  const comp = Array.from({ length: 512 }, (_, i) => (i === 12 ? 0.6 : 1.0));
  const exp = Array.from({ length: 512 }, (_, i) => (i === 0 ? 0.3 : 1.0));
  return { levels, expanderGainReduction: exp, compressorGainReduction: comp };
}

export const fixtureDocuments: Record<string, unknown> = {
  "show.json": {
    showType: "live",
    name: "Spring Tour — Hall B",
    dirty: true,
    numInputChannelstrips: 48,
    numOutputChannelstrips: 24,
    isRemoteShowLoaded: true,
  },
  "coreConnection.json": {
    connected: true,
    connectedService: "10.0.0.12",
    connectedPort: 50000,
    audioSpecs: "48 kHz · 64 samples · MADI 128×128",
    instanceName: "FOH Core",
    availableServices: [
      { fullName: "FOH Core._orvik._tcp.local.", host: "foh-core.local.", name: "FOH Core", description: "Main", version: "1.1.2", protocolVersion: "3.0", compatible: true, ipAddresses: ["10.0.0.12"], port: 50000 },
      { fullName: "Old Rack._orvik._tcp.local.", host: "old-rack.local.", name: "Old Rack", description: "Spare", version: "0.9.0", protocolVersion: "2.4", compatible: false, ipAddresses: ["10.0.0.40"], port: 50000 },
    ],
  },
  "inputChannels.json": channelsDoc("input", 48),
  "outputChannels.json": channelsDoc("output", 24),
  "inputmetering.json": meteringDoc(1),
  "outputmetering.json": meteringDoc(2),
  "hardwarechannels.json": { numInputChannels: 128, numOutputChannels: 128 },
  "mainControls.json": { immersiveGain_dB: -3.0, outputGain_dB: 0.0 },
  "audioTest.json": { isPlaying: false, gain_dB: -30.0, duration_s: 1.0, currentChannel: 0, mode: "single", singleChannel: 0, selectedChannels: [] },
  "recentlyOpenedShows.json": [
    { path: "/home/fohtech/Selvane Orvik Shows/Spring Tour/Spring Tour.orvikshow", showName: "Spring Tour" },
    { path: "/home/fohtech/Selvane Orvik Shows/Gala/Gala.orvikshow", showName: "Gala 2026" },
  ],
  "availableRemoteShows.json": [
    { id: "spring-tour", name: "Spring Tour — Hall B" },
    { id: "gala", name: "Gala 2026" },
  ],
  "venueModel.json": {},
  "sources.json": [],
  "osc.json": {},
  "oscdata.json": [],
  "boundaries.json": {},
  "snapshots.json": {},
  "loudspeakers.json": [],
  "venueLayers.json": [],
  "systems.json": [],
  "releases.json": [],
};

export type ChannelFixture = Channel;
