// Never chosen from the bundle: a getDepartmentSum task runs only a user's file of this name.
function execute(task) {
  return Kvit.result(Kvit.LIBKVIT_ERROR_NOT_SUPPORTED);
}
