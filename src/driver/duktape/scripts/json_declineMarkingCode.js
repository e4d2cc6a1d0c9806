// The register's declineMarkingCode.
var utils = require('kvit10_utils');

function execute(task) { return utils.okOrError(Kvit.declineMarkingCode()); }
