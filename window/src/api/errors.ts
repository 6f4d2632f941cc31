// The error object every failure becomes before the window shows it.

/** The codes the window knows, in the core's declaration order, then its own two. */
export const ERROR_CODES = [
  "database",
  "io",
  "download",
  "network",
  "invalid",
  "bundle_missing",
  "bundle_mismatch",
  "unknown_reciter",
  "download_busy",
  "download_stopped",
  "download_interrupted",
  "stop_download_first",
  "not_downloaded",
  "not_mp3",
  "too_large",
  "write_interrupted",
  "no_timing",
  "bad_timing",
  "no_playable_timing",
  "unplayable",
  "other",
] as const;

export type ErrorCode = (typeof ERROR_CODES)[number];

export interface AppError {
  code: ErrorCode;
  detail: string;
}

const known: ReadonlySet<string> = new Set(ERROR_CODES);

export function isErrorCode(value: unknown): value is ErrorCode {
  return typeof value === "string" && known.has(value);
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null;
}

function stringify(value: unknown): string {
  if (typeof value === "string") return value;
  if (value === undefined) return "";
  if (isRecord(value)) {
    try {
      return JSON.stringify(value);
    } catch {
      return String(value);
    }
  }
  return String(value);
}

/**
 * Turns anything a failed call produced into an AppError.
 *
 * An object carrying a known `code` and a `detail` keeps its code (detail as a
 * string). An error object with an unknown code keeps its detail text under
 * `other`, so the user still sees what went wrong instead of "[object Object]".
 * A thrown Error gives its message, anything else its string form.
 */
export function normaliseError(thrown: unknown): AppError {
  if (isRecord(thrown) && "code" in thrown && "detail" in thrown) {
    if (isErrorCode(thrown.code)) {
      return { code: thrown.code, detail: stringify(thrown.detail) };
    }
    return { code: "other", detail: stringify(thrown.detail) };
  }
  if (thrown instanceof Error) return { code: "other", detail: thrown.message };
  if (isRecord(thrown) && typeof thrown.message === "string") {
    return { code: "other", detail: thrown.message };
  }
  return { code: "other", detail: stringify(thrown) };
}

/** The catalogue group that turns each code into a sentence. */
export type ErrorMessages = Record<ErrorCode, (detail: string) => string>;

/** The text shown for an error: its code's message applied to its detail. */
export function errorMessage(messages: ErrorMessages, error: AppError): string {
  const own = Object.prototype.hasOwnProperty.call(messages, error.code);
  const fn = own ? messages[error.code] : messages.other;
  return fn(error.detail);
}
