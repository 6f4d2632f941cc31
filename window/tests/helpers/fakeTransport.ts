// A stand-in for the web view's message handlers: each command is answered by
// a handler that returns the reply object ({ok} or {err}) or throws (a refusal).
import type { Transport, WindowOp } from "../../src/api/transport";

export type CommandHandler = (args: Record<string, unknown>) => unknown;

export interface FakeTransport extends Transport {
  calls: { cmd: string; args: Record<string, unknown> }[];
  windowCalls: WindowOp[];
}

export function fakeTransport(
  handlers: Record<string, CommandHandler>,
  windowAnswer: (message: WindowOp) => unknown = () => null,
): FakeTransport {
  const calls: FakeTransport["calls"] = [];
  const windowCalls: WindowOp[] = [];
  return {
    calls,
    windowCalls,
    async command(cmd, args) {
      calls.push({ cmd, args });
      const handler = handlers[cmd];
      if (!handler) throw new Error(`Unknown command ${cmd}`);
      return handler(args);
    },
    async window(message) {
      windowCalls.push(message);
      return windowAnswer(message);
    },
  };
}

/** A promise whose settling the test controls. */
export function deferred<T = unknown>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}
