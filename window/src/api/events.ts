// Events from the core. The native side evaluates
// `window.__lumaraEvent(name, payload)`; this module installs that function as
// soon as it is loaded and hands each event to the listeners of its name.

export type EventHandler<T = unknown> = (payload: T) => void;
export type Unlisten = () => void;

declare global {
  interface Window {
    __lumaraEvent?: (name: string, payload: unknown) => void;
  }
}

const listeners = new Map<string, Set<EventHandler>>();

/** Delivers one event to every listener registered for its name. */
export function deliverEvent(name: string, payload: unknown): void {
  const set = listeners.get(name);
  if (!set) return;
  // A handler may remove itself or others while the event is delivered.
  for (const handler of [...set]) {
    try {
      handler(payload);
    } catch (e) {
      // One failing listener must not keep the event from the others.
      console.error(`listener of ${name} failed`, e);
    }
  }
}

function install(): void {
  if (typeof window !== "undefined") window.__lumaraEvent = deliverEvent;
}
install();

/**
 * Registers a listener. Registration completes asynchronously; the promise
 * resolves with the function that removes it. Calling that function more than
 * once is harmless.
 */
export function listen<T = unknown>(name: string, handler: EventHandler<T>): Promise<Unlisten> {
  // Each registration gets its own entry, so registering the same function
  // twice yields two independent listeners.
  const entry: EventHandler = (payload) => handler(payload as T);
  let set = listeners.get(name);
  if (!set) {
    set = new Set();
    listeners.set(name, set);
  }
  set.add(entry);
  const unlisten: Unlisten = () => {
    const current = listeners.get(name);
    if (!current) return;
    current.delete(entry);
    if (current.size === 0) listeners.delete(name);
  };
  return new Promise((resolve) => queueMicrotask(() => resolve(unlisten)));
}

/**
 * Registers a listener and returns a synchronous removal. A removal asked for
 * before the registration has completed is carried out as soon as it
 * completes, and no event reaches the handler after the removal was asked for.
 */
export function subscribe<T = unknown>(name: string, handler: EventHandler<T>): Unlisten {
  let removed = false;
  let unlisten: Unlisten | null = null;
  listen<T>(name, (payload) => {
    if (!removed) handler(payload);
  }).then((u) => {
    if (removed) u();
    else unlisten = u;
  });
  return () => {
    if (removed) return;
    removed = true;
    if (unlisten) unlisten();
  };
}

/** How many listeners a name has (diagnostics and tests). */
export function listenerCount(name: string): number {
  return listeners.get(name)?.size ?? 0;
}
