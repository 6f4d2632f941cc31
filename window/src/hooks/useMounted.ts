// Whether a component is still on screen, for answers that arrive after it left.
import { useEffect, useRef } from "preact/hooks";
import type { RefObject } from "preact";

/**
 * A ref that holds true while the component is mounted and false once it is
 * gone: an answer that arrives later sets no state of a component that left.
 */
export function useMounted(): RefObject<boolean> {
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  return mounted;
}
