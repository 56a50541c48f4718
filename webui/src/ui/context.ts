import { createContext } from "preact";
import { useContext, useState } from "preact/hooks";
import type { App } from "../state";
import type { Api } from "../bridge/functions";
import type { Reply } from "../bridge/juce";

export interface PageContext {
  app: App;
  api: Api;
}

export const Page = createContext<PageContext | null>(null);

export function usePage(): PageContext {
  const page = useContext(Page);
  if (!page) throw new Error("usePage outside the page");
  return page;
}

/** The outcome of an answered call, shown next to the button that made it. */
export interface ActionState {
  busy: boolean;
  ok?: boolean;
  message?: string;
}

/** `refused` is said when the program refuses without giving a reason. */
export function useAction(success: string, refused?: string): [ActionState, (call: () => Promise<Reply>) => void] {
  const [state, setState] = useState<ActionState>({ busy: false });
  const run = (call: () => Promise<Reply>) => {
    setState({ busy: true });
    call().then(
      (reply) =>
        setState(reply.ok ? { busy: false, ok: true, message: reply.message ?? success } : { busy: false, ok: false, message: reply.status === "error" && refused ? refused : reply.error }),
      (error) => setState({ busy: false, ok: false, message: String(error) }),
    );
  };
  return [state, run];
}
