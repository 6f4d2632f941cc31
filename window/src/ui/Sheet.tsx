// A modal dialog. It is open exactly while `open` is true; the backdrop and
// Escape close it through `onClose`.
import type { ComponentChildren } from "preact";
import { X } from "lucide-preact";
import { useEffect, useId, useRef } from "preact/hooks";
import { useLanguage } from "../i18n/context";
import { IconButton } from "./IconButton";

// How many sheets are open; the reader's keyboard shortcuts are off while any is.
let openSheets = 0;
export function anySheetOpen(): boolean {
  return openSheets > 0;
}

export interface SheetProps {
  open: boolean;
  title: string;
  onClose: () => void;
  children: ComponentChildren;
}

export function Sheet({ open, title, onClose, children }: SheetProps) {
  const { t } = useLanguage();
  const dialog = useRef<HTMLDialogElement>(null);
  const titleId = useId();

  useEffect(() => {
    const d = dialog.current;
    if (!d || !open) return;
    openSheets++;
    if (typeof d.showModal === "function" && !d.open) d.showModal();
    else d.setAttribute("open", "");
    // The close button takes the focus on opening; the sheet itself should.
    if (document.activeElement?.closest("[data-sheet-close]")) d.focus();
    return () => {
      openSheets--;
      if (typeof d.close === "function" && d.open) d.close();
      else d.removeAttribute("open");
    };
  }, [open]);

  return (
    <dialog
      ref={dialog}
      aria-labelledby={titleId}
      tabIndex={-1}
      onCancel={(e) => {
        e.preventDefault();
        onClose();
      }}
      onClick={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}
      class="m-auto max-h-[85vh] outline-none w-[calc(100%-2rem)] max-w-[28rem] overflow-hidden rounded-2xl border border-line bg-surface p-0 text-ink shadow-xl backdrop:bg-black/40"
    >
      {open && (
        <div class="flex max-h-[85vh] flex-col">
          <header class="flex items-center justify-between gap-2 border-b border-line py-2 ps-5 pe-2">
            <h2 id={titleId} class="text-lg font-semibold">
              {title}
            </h2>
            <span data-sheet-close>
              <IconButton label={t.common.close} onClick={onClose}>
                <X size={20} aria-hidden="true" />
              </IconButton>
            </span>
          </header>
          <div class="overflow-y-auto p-5">{children}</div>
        </div>
      )}
    </dialog>
  );
}
