import { usePage } from "./context";
import { NumberField, Pending, Problems, Section } from "./controls";

export function MainPanel() {
  const { app, api } = usePage();
  const main = app.store.get("mainControls.json").value;
  const hw = app.store.get("hardwarechannels.json").value;
  const errors = app.store.errors.value;
  return (
    <div class="panel main-panel">
      <Problems messages={[main && errors["mainControls.json"] && `Main controls: ${errors["mainControls.json"]}`, hw && errors["hardwarechannels.json"] && `Hardware channels: ${errors["hardwarechannels.json"]}`]} />
      <Section title="Main controls">
        {main ? (
          <div class="big-controls">
            <NumberField class="big" label="Output gain" value={main.outputGain_dB} min={-96} max={24} step={0.5} unit="dB" onChange={(v) => api.setOutputGain(v)} />
            <NumberField class="big" label="Immersive gain" value={main.immersiveGain_dB} min={-96} max={24} step={0.5} unit="dB" onChange={(v) => api.setImmersiveGain(v)} />
          </div>
        ) : (
          <Pending error={errors["mainControls.json"]} />
        )}
      </Section>
      <Section title="Hardware">
        {hw ? (
          <p>
            {hw.numInputChannels} inputs · {hw.numOutputChannels} outputs
          </p>
        ) : (
          <Pending error={errors["hardwarechannels.json"]} />
        )}
      </Section>
    </div>
  );
}
