// The register's cancelMarkingCodeValidation.
var utils = require('kvit10_utils');

function execute(task) { return utils.okOrError(Kvit.cancelMarkingCodeValidation()); }
