// The dayjs library as one module whose default export is the dayjs function.
export { default } from "dayjs";
