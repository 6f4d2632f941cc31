// How the document reaches the native core. The web view exposes two message
// handlers whose postMessage returns a Promise with the core's reply; tests and
// a plain browser have neither, so the transport can be replaced.

/** What the command handler answers: the result, or the core's error object. */
export type CommandReply = { ok: unknown } | { err: unknown };

export type WindowOp =
  | { op: "minimise" }
  | { op: "set_fullscreen"; on: boolean }
  | { op: "is_fullscreen" }
  | { op: "inner_size" }
  | { op: "version" }
  | { op: "open_url"; url: string };

export interface Transport {
  /** Sends one command; rejects when the core refuses the call itself. */
  command(cmd: string, args: Record<string, unknown>): Promise<unknown>;
  /** Sends one window operation and resolves with its answer. */
  window(message: WindowOp): Promise<unknown>;
}

interface MessageHandler {
  postMessage(message: unknown): Promise<unknown>;
}

interface WebkitHost {
  webkit?: { messageHandlers?: Record<string, MessageHandler | undefined> };
}

export class NoBridgeError extends Error {
  constructor(handler: string) {
    super(`no connection to the core (${handler} is not available)`);
    this.name = "NoBridgeError";
  }
}

function post(handler: string, message: unknown): Promise<unknown> {
  const host = globalThis as unknown as WebkitHost;
  const target = host.webkit?.messageHandlers?.[handler];
  if (!target || typeof target.postMessage !== "function") {
    return Promise.reject(new NoBridgeError(handler));
  }
  try {
    // postMessage may throw synchronously (for example on a value it cannot
    // serialise); fold that into the returned promise.
    return Promise.resolve(target.postMessage(message));
  } catch (e) {
    return Promise.reject(e);
  }
}

export const webkitTransport: Transport = {
  command: (cmd, args) => post("lumara", { cmd, args }),
  window: (message) => post("lumaraWindow", message),
};

let current: Transport = webkitTransport;

export function transport(): Transport {
  return current;
}

/** Replaces the transport (tests); returns the previous one. */
export function setTransport(next: Transport): Transport {
  const previous = current;
  current = next;
  return previous;
}
