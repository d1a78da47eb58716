// The big.js library as one module: the Big constructor as default and as a named export.
export { default, Big } from "big.js";
