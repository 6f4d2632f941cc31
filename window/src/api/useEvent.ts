// Hook form of subscribe(): the listener lives as long as the component.
import { useEffect } from "preact/hooks";
import { useLatest } from "../hooks/useLatest";
import { subscribe, type EventHandler } from "./events";

/**
 * Listens to `name` while the component is mounted (and `enabled` holds). The
 * newest handler is always called, so callers need not memoise it.
 */
export function useEvent<T = unknown>(name: string, handler: EventHandler<T>, enabled = true): void {
  const latest = useLatest(handler);
  useEffect(() => {
    if (!enabled) return;
    return subscribe<T>(name, (payload) => latest.current(payload));
  }, [name, enabled, latest]);
}
