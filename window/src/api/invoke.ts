// One command call: sends it through the transport and unwraps the reply.
import { takeEarly } from "./early";
import { normaliseError, type AppError } from "./errors";
import { transport } from "./transport";

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null;
}

/**
 * Calls a core command. Resolves with the command's result; rejects with an
 * AppError when the command failed, the core refused the call, or no core is
 * attached. An answer asked for early (see early.ts) is used instead of a new call.
 */
export async function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const early = takeEarly(cmd, args);
  if (early) return early as Promise<T>;
  let reply: unknown;
  try {
    reply = await transport().command(cmd, args);
  } catch (refusal) {
    throw normaliseError(refusal);
  }
  if (isRecord(reply)) {
    if ("err" in reply) throw normaliseError(reply.err);
    if ("ok" in reply) return reply.ok as T;
  }
  throw { code: "other", detail: `${cmd}: unexpected reply from the core` } satisfies AppError;
}
