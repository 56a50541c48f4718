import type { ActionState } from "./context";

export function ActionNote(props: { state: ActionState }) {
  const { busy, ok, message } = props.state;
  if (busy) return <span class="note busy">Waiting for the program…</span>;
  if (!message) return null;
  return (
    <span class={`note ${ok ? "ok" : "refusal"}`} role={ok ? "status" : "alert"}>
      {message}
    </span>
  );
}
