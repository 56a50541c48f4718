import { usePage } from "./context";
import { NumberField, Problems, Section } from "./controls";

export function MainPanel() {
  const { app, api } = usePage();
  const main = app.store.get("mainControls.json").value;
  const hw = app.store.get("hardwarechannels.json").value;
  const errors = app.store.errors.value;
  return (
    <div class="panel main-panel">
      <Problems messages={[errors["mainControls.json"] && `Main controls: ${errors["mainControls.json"]}`, errors["hardwarechannels.json"] && `Hardware channels: ${errors["hardwarechannels.json"]}`]} />
      <Section title="Main controls">
        {main ? (
          <div class="big-controls">
            <NumberField class="big" label="Output gain" value={main.outputGain_dB} min={-96} max={24} step={0.5} unit="dB" onChange={(v) => api.setOutputGain(v)} />
            <NumberField class="big" label="Immersive gain" value={main.immersiveGain_dB} min={-96} max={24} step={0.5} unit="dB" onChange={(v) => api.setImmersiveGain(v)} />
          </div>
        ) : (
          <p class="muted">Waiting for the program…</p>
        )}
      </Section>
      <Section title="Hardware">
        {hw ? (
          <p>
            {hw.numInputChannels} inputs · {hw.numOutputChannels} outputs
          </p>
        ) : (
          <p class="muted">Waiting for the program…</p>
        )}
      </Section>
    </div>
  );
}
