// Continuing an interrupted print: this driver does not carry it out (error 11).
function execute(task) {
  Kvit.continuePrint();
  return Kvit.error();
}
