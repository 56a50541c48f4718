// The state documents the program serves, as types, and their parsers. A parser refuses a
// document that does not have the expected shape (ParseError, naming where), so the page keeps
// the last good copy and says what was wrong instead of drawing nonsense.

export class ParseError extends Error {}

type Json = unknown;

function fail(path: string, expected: string): never {
  throw new ParseError(`${path}: expected ${expected}`);
}
function obj(v: Json, path: string): Record<string, Json> {
  if (v === null || typeof v !== "object" || Array.isArray(v)) fail(path, "an object");
  return v as Record<string, Json>;
}
function arr(v: Json, path: string): Json[] {
  if (!Array.isArray(v)) fail(path, "an array");
  return v;
}
function num(v: Json, path: string): number {
  if (typeof v !== "number" || !Number.isFinite(v)) fail(path, "a number");
  return v;
}
function int(v: Json, path: string): number {
  const n = num(v, path);
  if (!Number.isInteger(n)) fail(path, "an integer");
  return n;
}
function bool(v: Json, path: string): boolean {
  if (typeof v !== "boolean") fail(path, "true or false");
  return v;
}
function str(v: Json, path: string): string {
  if (typeof v !== "string") fail(path, "a text");
  return v;
}
function optStr(v: Json, path: string): string | undefined {
  return v === undefined ? undefined : str(v, path);
}
function numArray(v: Json, path: string): number[] {
  return arr(v, path).map((x, i) => num(x, `${path}[${i}]`));
}

// ---- show.json ----
export type ShowType = "none" | "offline" | "live";
export interface ShowDoc {
  showType: ShowType;
  name: string;
  dirty: boolean;
  numInputChannelstrips: number;
  numOutputChannelstrips: number;
  projectPath?: string;
  isRemoteShowLoaded?: boolean;
}
export function parseShow(v: Json): ShowDoc {
  const o = obj(v, "show");
  const type = str(o.showType, "showType");
  if (type !== "none" && type !== "offline" && type !== "live") fail("showType", '"none", "offline" or "live"');
  return {
    showType: type,
    name: str(o.name, "name"),
    dirty: bool(o.dirty, "dirty"),
    numInputChannelstrips: int(o.numInputChannelstrips, "numInputChannelstrips"),
    numOutputChannelstrips: int(o.numOutputChannelstrips, "numOutputChannelstrips"),
    projectPath: optStr(o.projectPath, "projectPath"),
    isRemoteShowLoaded: o.isRemoteShowLoaded === undefined ? undefined : bool(o.isRemoteShowLoaded, "isRemoteShowLoaded"),
  };
}

// ---- coreConnection.json ----
export interface CoreService {
  fullName: string;
  host: string;
  name: string;
  description: string;
  version: string;
  protocolVersion: string;
  compatible: boolean;
  ipAddresses: string[];
  port: number;
}
export interface CoreConnectionDoc {
  connected: boolean;
  connectedService: string;
  connectedPort: number;
  audioSpecs?: string;
  instanceName?: string;
  availableServices: CoreService[];
}
export function parseCoreConnection(v: Json): CoreConnectionDoc {
  const o = obj(v, "coreConnection");
  return {
    connected: bool(o.connected, "connected"),
    connectedService: str(o.connectedService, "connectedService"),
    connectedPort: int(o.connectedPort, "connectedPort"),
    audioSpecs: optStr(o.audioSpecs, "audioSpecs"),
    instanceName: optStr(o.instanceName, "instanceName"),
    availableServices: arr(o.availableServices, "availableServices").map((s, i) => {
      const p = `availableServices[${i}]`;
      const e = obj(s, p);
      return {
        fullName: str(e.fullName, `${p}.fullName`),
        host: str(e.host, `${p}.host`),
        name: str(e.name, `${p}.name`),
        description: str(e.description, `${p}.description`),
        version: str(e.version, `${p}.version`),
        protocolVersion: str(e.protocolVersion, `${p}.protocolVersion`),
        compatible: bool(e.compatible, `${p}.compatible`),
        ipAddresses: arr(e.ipAddresses, `${p}.ipAddresses`).map((a, j) => str(a, `${p}.ipAddresses[${j}]`)),
        port: int(e.port, `${p}.port`),
      };
    }),
  };
}

// ---- inputChannels.json / outputChannels.json ----
export interface DynamicsStage {
  enabled: boolean;
  threshold_dB: number;
  ratio: number;
  attack_ms: number;
  release_ms: number;
  knee_dB: number;
}
export interface EqBand {
  enabled: boolean;
  filterType: number;
  frequency: number;
  gain_dB: number;
  q: number;
}
export interface DirectInput {
  inputChannel: number;
  gain_dB: number;
  delay_ms: number;
}
export interface Channel {
  name: string;
  gain_dB: number;
  mute: boolean;
  solo: boolean;
  hardware: number;
  delay_ms: number;
  colour: string;
  polarisationflip: boolean;
  dynamics: { makeupGain_dB: number; expander: DynamicsStage; compressor: DynamicsStage };
  eq: { gain_dB: number; enabled: boolean; bands: EqBand[] };
  directInputs?: DirectInput[];
}
export type Side = "input" | "output";

function parseStage(v: Json, p: string): DynamicsStage {
  const o = obj(v, p);
  return {
    enabled: bool(o.enabled, `${p}.enabled`),
    threshold_dB: num(o.threshold_dB, `${p}.threshold_dB`),
    ratio: num(o.ratio, `${p}.ratio`),
    attack_ms: num(o.attack_ms, `${p}.attack_ms`),
    release_ms: num(o.release_ms, `${p}.release_ms`),
    knee_dB: num(o.knee_dB, `${p}.knee_dB`),
  };
}
function parseChannel(v: Json, p: string, side: Side): Channel {
  const o = obj(v, p);
  const dyn = obj(o.dynamics, `${p}.dynamics`);
  const eq = obj(o.eq, `${p}.eq`);
  const hwKey = side === "input" ? "hardwareInput" : "hardwareOutput";
  const channel: Channel = {
    name: str(o.name, `${p}.name`),
    gain_dB: num(o.gain_dB, `${p}.gain_dB`),
    mute: bool(o.mute, `${p}.mute`),
    solo: bool(o.solo, `${p}.solo`),
    hardware: int(o[hwKey], `${p}.${hwKey}`),
    delay_ms: num(o.delay_ms, `${p}.delay_ms`),
    colour: str(o.colour, `${p}.colour`),
    polarisationflip: bool(o.polarisationflip, `${p}.polarisationflip`),
    dynamics: {
      makeupGain_dB: num(dyn.makeupGain_dB, `${p}.dynamics.makeupGain_dB`),
      expander: parseStage(dyn.expander, `${p}.dynamics.expander`),
      compressor: parseStage(dyn.compressor, `${p}.dynamics.compressor`),
    },
    eq: {
      gain_dB: num(eq.gain_dB, `${p}.eq.gain_dB`),
      enabled: bool(eq.enabled, `${p}.eq.enabled`),
      bands: arr(eq.bands, `${p}.eq.bands`).map((b, i) => {
        const bp = `${p}.eq.bands[${i}]`;
        const bo = obj(b, bp);
        return {
          enabled: bool(bo.enabled, `${bp}.enabled`),
          filterType: int(bo.filterType, `${bp}.filterType`),
          frequency: num(bo.frequency, `${bp}.frequency`),
          gain_dB: num(bo.gain_dB, `${bp}.gain_dB`),
          q: num(bo.q, `${bp}.q`),
        };
      }),
    },
  };
  if (side === "output") {
    channel.directInputs = arr(o.directInputs, `${p}.directInputs`).map((d, i) => {
      const dp = `${p}.directInputs[${i}]`;
      const dobj = obj(d, dp);
      return {
        inputChannel: int(dobj.inputChannel, `${dp}.inputChannel`),
        gain_dB: num(dobj.gain_dB, `${dp}.gain_dB`),
        delay_ms: num(dobj.delay_ms, `${dp}.delay_ms`),
      };
    });
  }
  return channel;
}
export function parseChannels(side: Side) {
  const key = side === "input" ? "inputChannels" : "outputChannels";
  return (v: Json): Channel[] => {
    const o = obj(v, key);
    return arr(o[key], key).map((c, i) => parseChannel(c, `${key}[${i}]`, side));
  };
}

// ---- inputmetering.json / outputmetering.json ----
export interface MeteringDoc {
  levels: number[];
  expanderGainReduction: number[];
  compressorGainReduction: number[];
}
export function parseMetering(v: Json): MeteringDoc {
  const o = obj(v, "metering");
  // {} while no Core is connected: no meters.
  if (Object.keys(o).length === 0) return { levels: [], expanderGainReduction: [], compressorGainReduction: [] };
  return {
    levels: numArray(o.levels, "levels"),
    expanderGainReduction: numArray(o.expanderGainReduction, "expanderGainReduction"),
    compressorGainReduction: numArray(o.compressorGainReduction, "compressorGainReduction"),
  };
}

// ---- hardwarechannels.json ----
export interface HardwareChannelsDoc {
  numInputChannels: number;
  numOutputChannels: number;
}
export function parseHardwareChannels(v: Json): HardwareChannelsDoc {
  const o = obj(v, "hardwarechannels");
  return {
    numInputChannels: int(o.numInputChannels, "numInputChannels"),
    numOutputChannels: int(o.numOutputChannels, "numOutputChannels"),
  };
}

// ---- mainControls.json ----
export interface MainControlsDoc {
  immersiveGain_dB: number;
  outputGain_dB: number;
}
export function parseMainControls(v: Json): MainControlsDoc {
  const o = obj(v, "mainControls");
  return { immersiveGain_dB: num(o.immersiveGain_dB, "immersiveGain_dB"), outputGain_dB: num(o.outputGain_dB, "outputGain_dB") };
}

// ---- audioTest.json ----
export type AudioTestMode = "single" | "selected" | "all";
export interface AudioTestDoc {
  isPlaying: boolean;
  gain_dB: number;
  duration_s: number;
  currentChannel: number;
  mode: AudioTestMode;
  singleChannel: number;
  selectedChannels: number[];
}
export function parseAudioTest(v: Json): AudioTestDoc {
  const o = obj(v, "audioTest");
  const mode = str(o.mode, "mode");
  if (mode !== "single" && mode !== "selected" && mode !== "all") fail("mode", '"single", "selected" or "all"');
  return {
    isPlaying: bool(o.isPlaying, "isPlaying"),
    gain_dB: num(o.gain_dB, "gain_dB"),
    duration_s: num(o.duration_s, "duration_s"),
    currentChannel: int(o.currentChannel, "currentChannel"),
    mode,
    singleChannel: int(o.singleChannel, "singleChannel"),
    selectedChannels: arr(o.selectedChannels, "selectedChannels").map((x, i) => int(x, `selectedChannels[${i}]`)),
  };
}

// ---- recentlyOpenedShows.json ----
export interface RecentShow {
  path: string;
  showName: string;
}
export function parseRecentShows(v: Json): RecentShow[] {
  return arr(v, "recentlyOpenedShows").map((e, i) => {
    const o = obj(e, `recentlyOpenedShows[${i}]`);
    return { path: str(o.path, `recentlyOpenedShows[${i}].path`), showName: str(o.showName, `recentlyOpenedShows[${i}].showName`) };
  });
}

// ---- availableRemoteShows.json: the Core's own list, passed through ----
export interface RemoteShowEntry {
  id: string;
  name: string;
}
export function parseRemoteShows(v: Json): RemoteShowEntry[] {
  return arr(v, "availableRemoteShows").map((e, i) => {
    const p = `availableRemoteShows[${i}]`;
    if (typeof e === "string") return { id: e, name: e };
    const o = obj(e, p);
    const idValue = o.id ?? o.showId ?? o.name;
    if (typeof idValue !== "string" && typeof idValue !== "number") fail(`${p}.id`, "a text or a number");
    const id = String(idValue);
    const name = typeof o.name === "string" ? o.name : id;
    return { id, name };
  });
}

/** Documents whose shape the page does not read yet: only required to be JSON objects or arrays. */
export function parseAnyJson(v: Json): unknown {
  if (v === null || typeof v !== "object") fail("document", "an object or an array");
  return v;
}

/** Parses a document's text. An empty text reads as an empty list where the program may send
 * one (the Core's show list is empty while it has sent none). */
export function parseText<T>(text: string, parse: (v: Json) => T, emptyAs?: Json): T {
  if (text.trim() === "" && emptyAs !== undefined) return parse(emptyAs);
  let value: Json;
  try {
    value = JSON.parse(text);
  } catch {
    throw new ParseError("not JSON");
  }
  return parse(value);
}
