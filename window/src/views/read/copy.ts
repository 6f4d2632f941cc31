// Copying from the reader. The Arabic is drawn with characters that are not
// part of the stored text: the end-of-ayah mark with the space before it
// (marked `data-nocopy`) and, where colours are drawn as elements rather than
// painted, zero-width joiners at colour changes inside a word (marked on their
// segment with `data-join`). A copy leaves them out, so that what
// lands on the clipboard is the text exactly as it is stored.

const ZWJ = "\u200d";
const ADDED = "[data-join], [data-nocopy]";

function touchesAdded(range: Range): boolean {
  const root = range.commonAncestorContainer;
  const el = root instanceof Element ? root : root.parentElement;
  if (!el) return false;
  if (el.closest(ADDED)) return true;
  for (const added of el.querySelectorAll(ADDED)) if (range.intersectsNode(added)) return true;
  return false;
}

/** The join mark of the nearest segment around `node` ("start", "end", "both"), or "". */
function joinOf(node: Node, stop: Node | null): string {
  for (let el = node.parentElement; el && el !== stop; el = el.parentElement) {
    const join = el.getAttribute("data-join");
    if (join) return join;
  }
  return "";
}

/** Removes the joiners the reader added from one text node (a copy of a part of the page). */
function dropJoiners(text: Text, join: string, cutAtStart: boolean, cutAtEnd: boolean) {
  let s = text.data;
  if ((join === "start" || join === "both") && !cutAtStart && s.startsWith(ZWJ)) s = s.slice(1);
  if ((join === "end" || join === "both") && !cutAtEnd && s.endsWith(ZWJ)) s = s.slice(0, -1);
  text.data = s;
}

/**
 * The text the reader copies for `range`, or null when the range holds nothing
 * the reader added (the web view's own copy is right then). A text node that the
 * range enters or leaves part-way is cut: a joiner at its cut end is not in the
 * range, so only whole ends lose theirs.
 */
export function copiedText(range: Range): string | null {
  if (range.collapsed || !touchesAdded(range)) return null;
  const startCut = range.startContainer.nodeType === Node.TEXT_NODE && range.startOffset > 0;
  const endContainer = range.endContainer;
  const endCut = endContainer.nodeType === Node.TEXT_NODE && range.endOffset < (endContainer as Text).length;

  const root = range.commonAncestorContainer;
  if (root.nodeType === Node.TEXT_NODE) {
    const parent = root.parentElement;
    if (parent?.closest("[data-nocopy]")) return "";
    const copy = document.createTextNode((root as Text).data.slice(range.startOffset, range.endOffset));
    dropJoiners(copy, joinOf(root, null), startCut, endCut);
    return copy.data;
  }

  const fragment = range.cloneContents();
  for (const el of fragment.querySelectorAll("[data-nocopy]")) el.remove();
  const walker = document.createTreeWalker(fragment, NodeFilter.SHOW_TEXT);
  const texts: Text[] = [];
  for (let n = walker.nextNode(); n; n = walker.nextNode()) texts.push(n as Text);
  texts.forEach((text, i) => {
    const join = joinOf(text, fragment) || (i === 0 && startCut ? joinOf(range.startContainer, null) : "");
    dropJoiners(text, join, i === 0 && startCut, i === texts.length - 1 && endCut);
  });

  // The copy is laid out off screen so that its text keeps the page's line breaks.
  const holder = document.createElement("div");
  holder.setAttribute("aria-hidden", "true");
  holder.style.cssText = "position:fixed;left:-100000px;top:0;width:800px;";
  holder.append(fragment);
  document.body.append(holder);
  const text = holder.innerText;
  holder.remove();
  return text;
}

/** The reader's copy handler: writes the stored text when the selection holds added characters. */
export function onReaderCopy(e: ClipboardEvent) {
  const selection = window.getSelection();
  if (!selection || selection.rangeCount === 0 || !e.clipboardData) return;
  const parts: string[] = [];
  let changed = false;
  for (let i = 0; i < selection.rangeCount; i++) {
    const range = selection.getRangeAt(i);
    const text = copiedText(range);
    if (text !== null) changed = true;
    parts.push(text ?? range.toString());
  }
  if (!changed) return;
  e.preventDefault();
  e.clipboardData.setData("text/plain", parts.join("\n"));
}
