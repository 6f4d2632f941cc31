import { render } from "preact";
import "./styles.css";
// Installs the event entry point before anything can be emitted to it.
import "./api/events";
import { App, askStartUp } from "./App";

askStartUp();

const root = document.getElementById("root");
if (root) render(<App />, root);
