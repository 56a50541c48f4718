import { render } from "preact";
import { App } from "./ui/App";
import { createApp } from "./state";
import { Api } from "./bridge/functions";
import type { JuceGlobal } from "./bridge/juce";
import "./style.css";

const app = createApp((window as unknown as { __JUCE__?: JuceGlobal }).__JUCE__);
const api = new Api(app.bridge);
render(<App page={{ app, api }} />, document.getElementById("app") as HTMLElement);
app.poller.start();
