// Window-global functions for scripted runs (screenshots, end-to-end tests).
// Nothing in the interface reaches them.

export interface AutomationHooks {
  __play: (surah: number, ayah: number) => void;
  __stop: () => void;
  __show: (screen: string) => void;
  __place: (surah: number, ayah: number) => void;
  __set: (key: string, value: unknown) => void;
  __locale: (code: string) => Promise<void>;
  __shot: (name: string) => Promise<unknown>;
}

declare global {
  // The window object gains the hooks: merging declarations needs an interface.
  interface Window extends Partial<AutomationHooks> {}
}

/** Defines the hooks on the window; the returned function removes them. */
export function installHooks(hooks: AutomationHooks, target: Window = window): () => void {
  Object.assign(target, hooks);
  return () => {
    for (const name of Object.keys(hooks) as (keyof AutomationHooks)[]) {
      if (target[name] === hooks[name]) delete target[name];
    }
  };
}
