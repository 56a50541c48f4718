// The native functions the page calls, with their argument kinds. Channels are addressed by
// their position from 0 (the strip shows its number, position + 1). Only the functions that
// answer are awaited; the others are fired and their effect shows in the next document.

import type { Bridge, Reply } from "./juce";
import type { AudioTestMode, Side } from "./documents";

type StripProperty =
  | "EqOutputGain"
  | "DynamicsMakeupGain"
  | "CompressorAttack"
  | "CompressorRelease"
  | "CompressorKnee"
  | "CompressorRatio"
  | "CompressorThreshold"
  | "ExpanderKnee"
  | "ExpanderRatio"
  | "ExpanderThreshold"
  | "ExpanderAttack"
  | "ExpanderRelease"
  | "Delay"
  | "Gain";
type StripSwitch = "CompressorEnabled" | "ExpanderEnabled" | "Polarisation" | "Solo" | "Mute";
type BandProperty = "Gain" | "Frequency" | "Q";

const sideName = (side: Side) => (side === "input" ? "Input" : "Output");
const int = (v: number) => Math.trunc(v);

export class Api {
  constructor(private readonly bridge: Bridge) {}

  // ---- channel strips ----
  setStripValue(side: Side, index: number, property: StripProperty, value: number) {
    return this.bridge.fire(`set${sideName(side)}${property}`, int(index), value);
  }
  setStripSwitch(side: Side, index: number, property: StripSwitch, on: boolean) {
    return this.bridge.fire(`set${sideName(side)}${property}`, int(index), on);
  }
  setHardware(side: Side, index: number, hardwareChannel: number) {
    return this.bridge.fire(`set${sideName(side)}Hardware`, int(index), int(hardwareChannel));
  }
  setName(side: Side, index: number, name: string) {
    return this.bridge.fire(`set${sideName(side)}Name`, int(index), name);
  }
  setColour(side: Side, index: number, colour: string) {
    return this.bridge.fire(`set${sideName(side)}Colour`, int(index), colour);
  }
  setBandValue(side: Side, index: number, band: number, property: BandProperty, value: number) {
    return this.bridge.fire(`set${sideName(side)}EqBand${property}`, int(index), int(band), value);
  }
  setBandEnabled(side: Side, index: number, band: number, on: boolean) {
    return this.bridge.fire(`set${sideName(side)}EqBandEnabled`, int(index), int(band), on);
  }
  setBandType(side: Side, index: number, band: number, filterType: number) {
    return this.bridge.fire(`set${sideName(side)}EqBandType`, int(index), int(band), int(filterType));
  }
  resetSolo(side: Side) {
    return this.bridge.fire(side === "input" ? "resetInputChannelsSolo" : "resetOutputChannelsSolo");
  }
  addDirectInput(output: number, input: number) {
    return this.bridge.fire("addOutputChannelDirectInput", int(output), int(input));
  }
  setDirectInput(output: number, input: number, property: "Gain" | "Delay", value: number) {
    return this.bridge.fire(`setOutputChannelDirectInput${property}`, int(output), int(input), value);
  }
  removeDirectInput(output: number, input: number) {
    return this.bridge.fire("removeOutputChannelDirectInput", int(output), int(input));
  }

  // ---- main controls ----
  setImmersiveGain(dB: number) {
    return this.bridge.fire("mainControls/setImmersiveGain", dB);
  }
  setOutputGain(dB: number) {
    return this.bridge.fire("mainControls/setOutputGain", dB);
  }

  // ---- audio test ----
  setAudioTestGain(dB: number) {
    return this.bridge.fire("setAudioTestGain", dB);
  }
  setAudioTestDuration(seconds: number) {
    return this.bridge.fire("setAudioTestDuration", seconds);
  }
  setAudioTestIsPlaying(on: boolean) {
    return this.bridge.fire("setAudioTestIsPlaying", on);
  }
  setAudioTestMode(mode: AudioTestMode) {
    return this.bridge.fire("setAudioTestMode", mode);
  }
  /** channelIndex is the position from 0 (channel number minus one). */
  setAudioTestSingleChannel(channelIndex: number) {
    return this.bridge.fire("setAudioTestSingleChannel", int(channelIndex));
  }
  setAudioTestSelectedChannels(channelIndices: number[]) {
    return this.bridge.fire("setAudioTestSelectedChannels", channelIndices.map(int));
  }

  // ---- Core connection ----
  setInstanceName(name: string) {
    return this.bridge.fire("setInstanceName", name);
  }
  openRemoteShowConnection(host: string, port: number) {
    return this.bridge.fire("openRemoteShowConnection", host, int(port));
  }

  // ---- show management ----
  createLocalShow() {
    return this.bridge.fire("createLocalShow");
  }
  /** Without a path the program asks for a file in its own dialog. */
  openLocalShow(path?: string) {
    return path === undefined ? this.bridge.fire("openLocalShow") : this.bridge.fire("openLocalShow", path);
  }
  saveShow(): Promise<Reply> {
    return this.bridge.ask("saveShow");
  }
  saveShowAs(): Promise<Reply> {
    return this.bridge.ask("saveShowAs");
  }
  closeShow() {
    return this.bridge.fire("closeShow");
  }
  revealShowFile() {
    return this.bridge.fire("revealShowFile");
  }
  openRemoteShow(id: string) {
    return this.bridge.fire("openRemoteShow", id);
  }
  downloadRemoteShow(id: string): Promise<Reply> {
    return this.bridge.ask("downloadRemoteShow", id);
  }
  closeRemoteShow() {
    return this.bridge.fire("closeRemoteShow");
  }
  uploadShow(): Promise<Reply> {
    return this.bridge.ask("uploadShow");
  }
  openExampleShow(name: string) {
    return this.bridge.fire("openExampleShow", name);
  }
  setShowName(name: string) {
    return this.bridge.fire("setShowName", name);
  }
  setNumInputChannelstrips(count: number) {
    return this.bridge.fire("setNumInputChannelstrips", int(count));
  }
  setNumOutputChannelstrips(count: number) {
    return this.bridge.fire("setNumOutputChannelstrips", int(count));
  }

  // ---- host ----
  openWebpage(url: string) {
    return this.bridge.fire("openWebpage", url);
  }
  closeWindow() {
    return this.bridge.fire("closeWindow");
  }
}

export const exampleShows = [
  { id: "SelvaneOffice", label: "Selvane Office" },
  { id: "VantaLab", label: "Vanta Lab" },
  { id: "GrandTheatre", label: "Grand Theatre" },
] as const;

export const maxChannels = 512;
