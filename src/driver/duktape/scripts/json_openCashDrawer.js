// Opens the cash drawer.
var utils = require('kvit10_utils');

function execute(task) { return utils.okOrError(Kvit.openDrawer()); }
