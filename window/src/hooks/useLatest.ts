// The newest value of something, for a listener or timer that outlives the
// drawing that made it.
import { useRef } from "preact/hooks";
import type { RefObject } from "preact";

/**
 * A ref that holds `value` as of the latest drawing. Listeners attached once
 * read it instead of the value they closed over, so they need not be attached
 * again whenever it changes.
 */
export function useLatest<T>(value: T): RefObject<T> {
  const ref = useRef(value);
  ref.current = value;
  return ref;
}
