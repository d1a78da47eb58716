// The zod library as one module: `import { z } from "zod"`, `import z from "zod"` and the named
// schema builders all work as they do under Node.js.
export * from "zod";
export { default } from "zod";
