// Window operations the shell offers besides the commands.
import { normaliseError } from "./errors";
import { transport, type WindowOp } from "./transport";

async function op(message: WindowOp): Promise<unknown> {
  try {
    return await transport().window(message);
  } catch (e) {
    throw normaliseError(e);
  }
}

export interface InnerSize {
  width: number;
  height: number;
}

export const shell = {
  minimise: async (): Promise<void> => {
    await op({ op: "minimise" });
  },
  setFullscreen: async (on: boolean): Promise<void> => {
    await op({ op: "set_fullscreen", on });
  },
  isFullscreen: async (): Promise<boolean> => (await op({ op: "is_fullscreen" })) === true,
  innerSize: async (): Promise<InnerSize> => {
    const size = (await op({ op: "inner_size" })) as Partial<InnerSize> | null;
    return { width: Number(size?.width ?? 0), height: Number(size?.height ?? 0) };
  },
  version: async (): Promise<string> => {
    const v = await op({ op: "version" });
    return typeof v === "string" ? v : "";
  },
  openUrl: async (url: string): Promise<void> => {
    await op({ op: "open_url", url });
  },
};
