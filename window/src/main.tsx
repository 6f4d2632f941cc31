import { render } from "preact";
import "./styles.css";
// Installs the event entry point before anything can be emitted to it.
import "./api/events";
// Sends start-up's first requests before the rest of the script is evaluated.
import "./startUp";
import { App } from "./App";

const root = document.getElementById("root");
if (root) render(<App />, root);
