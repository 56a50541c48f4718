// The typed face of window.__JUCE__, which the bridge server's script defines before the page
// runs. Everything the page says to the native side goes through Bridge; nothing else touches
// the global.

export interface CallOutcome {
  answered: boolean;
  result: unknown;
}

export interface JuceBackend {
  addEventListener(eventId: string, listener: (payload: unknown) => void): unknown;
  removeEventListener(token: unknown): void;
  callNativeFunction?(name: string, args: unknown[]): Promise<CallOutcome>;
}

export interface JuceGlobal {
  initialisationData?: Record<string, unknown>;
  backend?: JuceBackend;
  getNativeFunction?(name: string): (...args: unknown[]) => Promise<unknown>;
}

/** A native function's JSON answer, parsed; "timeout" and unparsable texts are errors too. */
export type Reply =
  | { ok: true; status: string; message?: string; raw: unknown }
  | { ok: false; error: string; raw: unknown; status?: string };

export type FetchText = (name: string) => Promise<string>;

/** Fetch timeout: the server leaves some requests unanswered, and a request that never ends
 * would keep its document from ever being asked for again. */
export const fetchTimeoutMs = 5000;

export function httpFetchText(fetchImpl: typeof fetch = fetch, timeoutMs = fetchTimeoutMs): FetchText {
  return async (name) => {
    const controller = typeof AbortController === "function" ? new AbortController() : undefined;
    const timer = controller ? setTimeout(() => controller.abort(), timeoutMs) : undefined;
    try {
      const response = await fetchImpl("/" + name, {
        cache: "no-store",
        credentials: "same-origin",
        signal: controller?.signal,
      });
      if (!response.ok) {
        throw new Error(`not served by the program (HTTP ${response.status})`);
      }
      return await response.text();
    } catch (error) {
      if (controller?.signal.aborted) throw new Error(`no answer within ${timeoutMs / 1000} s`);
      if (error instanceof TypeError) throw new Error("the program cannot be reached");
      throw error;
    } finally {
      if (timer !== undefined) clearTimeout(timer);
    }
  };
}

/** Parses the JSON text a native function answers with, e.g. {"status" : "error", "message" : ...}. */
export function parseReply(result: unknown): Reply {
  let value: unknown = result;
  if (typeof result === "string") {
    try {
      value = JSON.parse(result);
    } catch {
      return { ok: false, error: `Unreadable answer: ${result.slice(0, 120)}`, raw: result };
    }
  }
  if (value === null || typeof value !== "object" || Array.isArray(value)) {
    return { ok: false, error: "Unreadable answer", raw: result };
  }
  const record = value as Record<string, unknown>;
  const status = typeof record.status === "string" ? record.status : "";
  const message = typeof record.message === "string" ? record.message : undefined;
  if (status === "success") {
    return { ok: true, status, message, raw: result };
  }
  if (status === "timeout") {
    return { ok: false, error: "The Core did not answer in time", raw: result };
  }
  if (status === "") {
    return { ok: false, error: "Answer without a status", raw: result };
  }
  return { ok: false, error: message ?? `Refused (${status})`, raw: result, status: message === undefined ? status : undefined };
}

export class Bridge {
  private readonly juce: JuceGlobal | undefined;

  constructor(juce: JuceGlobal | undefined) {
    this.juce = juce;
  }

  get available(): boolean {
    return this.juce?.backend !== undefined;
  }

  /** The first element of an initialisation value, as text ("" when missing). */
  initialisationText(name: string): string {
    const entry = this.juce?.initialisationData?.[name];
    const first = Array.isArray(entry) ? entry[0] : entry;
    return typeof first === "string" ? first : first === undefined || first === null ? "" : String(first);
  }

  /** Calls a function that never answers: nothing waits for it. */
  fire(name: string, ...args: unknown[]): boolean {
    const backend = this.juce?.backend;
    try {
      if (backend?.callNativeFunction) {
        void backend.callNativeFunction(name, args).catch(() => undefined);
        return true;
      }
      const fn = this.juce?.getNativeFunction?.(name);
      if (fn) {
        void fn(...args).catch(() => undefined);
        return true;
      }
    } catch {
      // A bridge that throws counts as a refused call.
    }
    return false;
  }

  /** Calls a function that answers with a JSON text, and parses the answer. */
  async ask(name: string, ...args: unknown[]): Promise<Reply> {
    const backend = this.juce?.backend;
    try {
      if (backend?.callNativeFunction) {
        const outcome = await backend.callNativeFunction(name, args);
        if (!outcome || !outcome.answered) {
          return { ok: false, error: "No answer from the program", raw: undefined };
        }
        return parseReply(outcome.result);
      }
      const fn = this.juce?.getNativeFunction?.(name);
      if (fn) {
        const result = await fn(...args);
        return result === undefined
          ? { ok: false, error: "No answer from the program", raw: undefined }
          : parseReply(result);
      }
    } catch (error) {
      return { ok: false, error: `Call failed: ${String(error)}`, raw: undefined };
    }
    return { ok: false, error: "The program's bridge is missing", raw: undefined };
  }

  on(eventId: string, listener: (payload: unknown) => void): () => void {
    const backend = this.juce?.backend;
    if (!backend) return () => undefined;
    const token = backend.addEventListener(eventId, listener);
    return () => backend.removeEventListener(token);
  }
}
