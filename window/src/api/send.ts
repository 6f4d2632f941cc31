// One command sent to the core: checks the arguments, sends them through the
// transport within the command's time limit and unwraps the reply. invoke and
// the early requests (early.ts) both send through here.
import { normaliseError, type AppError } from "./errors";
import { transport } from "./transport";

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null;
}

/**
 * How long a command may take before the call fails: the long tasks get
 * minutes, and a recitation download none, since it may rightly run for hours on
 * a slow connection (its progress and its end come as events, and the core
 * stops it on request).
 */
export const COMMAND_TIME_LIMIT_MS = 60_000;
export const LONG_COMMAND_TIME_LIMIT_MS = 30 * 60_000;
const LONG_COMMANDS: ReadonlySet<string> = new Set(["run_setup", "set_locale"]);
const UNLIMITED_COMMANDS: ReadonlySet<string> = new Set(["download_reciter"]);

/** The command's time limit in milliseconds, or null when it has none. */
export function timeLimitOf(cmd: string): number | null {
  if (UNLIMITED_COMMANDS.has(cmd)) return null;
  return LONG_COMMANDS.has(cmd) ? LONG_COMMAND_TIME_LIMIT_MS : COMMAND_TIME_LIMIT_MS;
}

/**
 * Why `value` cannot travel to the core as JSON, or null when it can: only null,
 * booleans, finite numbers, strings, arrays and plain objects of those (whose
 * properties may also be left undefined), without cycles. Anything else would be refused or silently changed on the way, and a
 * message the web view cannot serialise is never answered.
 */
export function unsendable(value: unknown, path = "args", seen: Set<object> = new Set()): string | null {
  if (value === null || typeof value === "string" || typeof value === "boolean") return null;
  if (typeof value === "number") return Number.isFinite(value) ? null : `${path} is not a finite number`;
  if (typeof value !== "object") return `${path} is a ${typeof value}`;
  if (seen.has(value)) return `${path} refers to itself`;
  const proto = Object.getPrototypeOf(value);
  if (!Array.isArray(value) && proto !== Object.prototype && proto !== null) {
    return `${path} is not a plain object`;
  }
  seen.add(value);
  const entries = Array.isArray(value) ? value.map((v, i) => [String(i), v] as const) : Object.entries(value);
  for (const [key, item] of entries) {
    // A property left undefined is simply not sent, as JSON leaves it out.
    if (item === undefined && !Array.isArray(value)) continue;
    const why = unsendable(item, Array.isArray(value) ? `${path}[${key}]` : `${path}.${key}`, seen);
    if (why) return why;
  }
  seen.delete(value);
  return null;
}

/** The refusal of arguments that cannot be sent, or null when they can. */
export function refusalOf(cmd: string, args: Record<string, unknown>): AppError | null {
  const why = unsendable(args);
  return why ? { code: "invalid", detail: `${cmd}: ${why}` } : null;
}

/**
 * Sends a command to the core now. Resolves with the command's result; rejects
 * with an AppError when the command failed, the core refused the call, no core
 * is attached, the arguments cannot be sent, or no answer came within the
 * command's time limit.
 */
export async function send<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const refusal = refusalOf(cmd, args);
  if (refusal) throw refusal;
  let reply: unknown;
  let timer: ReturnType<typeof setTimeout> | undefined;
  try {
    const limit = timeLimitOf(cmd);
    const answer = transport().command(cmd, args);
    if (limit === null) reply = await answer;
    else {
      const expired = new Promise<never>((_, reject) => {
        timer = setTimeout(
          () => reject({ code: "other", detail: `${cmd}: no answer from the core within ${limit / 1000} s` }),
          limit,
        );
      });
      reply = await Promise.race([answer, expired]);
    }
  } catch (refusal) {
    throw normaliseError(refusal);
  } finally {
    clearTimeout(timer);
  }
  if (isRecord(reply)) {
    if ("err" in reply) throw normaliseError(reply.err);
    if ("ok" in reply) return reply.ok as T;
  }
  throw { code: "other", detail: `${cmd}: unexpected reply from the core` } satisfies AppError;
}
